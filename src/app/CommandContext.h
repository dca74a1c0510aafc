// Everything a command may touch, handed to it as one small struct.
#pragma once

#include "lists/ListFormat.h"

#include <string>
#include <vector>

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

/// A window builds one over its own lists and its platform; the batch tool builds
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
    /// How results files are written, and list files read unless listsSayTheirFormat.
    ListFormat listFormat = ListFormat::WindowText;
    /// Each list file is read in the format its bytes show (NUL-separated where it holds a
    /// NUL, else by lines), whatever listFormat says: the window's, whose file type of the
    /// last save must not decide how the next list is read.
    bool listsSayTheirFormat = false;
    /// A folder a walk may not list is told, as find tells it (tally-check), rather than
    /// dropped in silence (the window).
    bool refusalsTold = false;
    /// When set (tally-check), Add Folders appends to it, for each folder it adds to the
    /// Folders list, whether its walk found that folder there itself (WalkServices::seen).
    std::vector<bool>* foldersSeen = nullptr;
};

}  // namespace tally
