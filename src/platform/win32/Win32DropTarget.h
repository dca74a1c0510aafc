// A window that takes drops of the shell's file lists (CF_HDROP).
#pragma once

#include "platform/win32/Win32Headers.h"

#include <ole2.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

namespace tally {

/// Registered on one window; offers the drop effect the source proposes while the drag
/// carries a file list, none otherwise, and hands the dropped paths, in the source's
/// order, to `take`. `take` runs inside the drop: it must not keep the source waiting
/// (the window queues the work).
class Win32DropTarget : public IDropTarget {
public:
    using Take = std::function<void(std::vector<std::string> paths)>;
    /// Registers the target on `window`; it stays registered while this object lives.
    Win32DropTarget(HWND window, Take take);
    ~Win32DropTarget();
    Win32DropTarget(const Win32DropTarget&) = delete;
    Win32DropTarget& operator=(const Win32DropTarget&) = delete;

    /// The paths of a shell file list, as UTF-8.
    static std::vector<std::string> PathsOf(HDROP drop);
    /// Whether the data offers a file list.
    static bool CarriesFiles(IDataObject* data);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

private:
    HWND window_;
    Take take_;
    LONG references_ = 1;
    // Decided once as the drag enters: the data cannot change during one drag.
    bool carriesFiles_ = false;
    bool registered_ = false;
};

}  // namespace tally
