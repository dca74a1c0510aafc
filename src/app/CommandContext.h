// Everything a command may touch, handed to it as one small struct.
#pragma once

#include "lists/ListFormat.h"

#include <string>

namespace tally {

class PathList;
class MessageBox;
class CommonDialog;
class FolderBrowser;
class Shell;
class SettingsStore;
class FileSystem;
class Yield;
class MousePointer;
class ErrorReporter;

/// The window builds one over its own lists and the Qt platform; the batch tool builds
/// one over plain lists; tests build one over fakes. Commands keep nothing beyond a call.
struct CommandContext {
    PathList& files;    ///< ListView1, tested as files
    PathList& folders;  ///< ListView2, tested as folders
    PathList& exist;    ///< ListView3, "Results - These exist:"
    PathList& missing;  ///< ListView4, "Results - These do not exist:"
    MessageBox& messages;
    CommonDialog& dialog;
    FolderBrowser& folderBrowser;
    Shell& shell;
    SettingsStore& settings;
    FileSystem& fs;
    Yield& yield;
    MousePointer& pointer;
    ErrorReporter& reporter;
    /// The folder holding the program, without a trailing "/".
    std::string applicationPath;
    /// The caption of every message box that names none of its own.
    std::string appTitle;
    /// How list files are read and results files written: the window keeps WindowText.
    ListFormat listFormat = ListFormat::WindowText;
};

}  // namespace tally
