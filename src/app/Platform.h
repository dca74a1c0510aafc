// The platform services the window is built on, handed in so tests can fake them.
#pragma once

#include <string>

namespace tally {

class MessageBox;
class CommonDialog;
class FolderBrowser;
class Shell;
class SettingsStore;
class FileSystem;
class Yield;
class RandomSource;

struct Platform {
    MessageBox& messages;
    CommonDialog& dialog;
    FolderBrowser& folderBrowser;
    Shell& shell;
    SettingsStore& settings;
    FileSystem& fs;
    Yield& yield;
    RandomSource& random;
    /// The folder holding the program and its own files, without a trailing "/".
    std::string applicationPath;
};

}  // namespace tally
