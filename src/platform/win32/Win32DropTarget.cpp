/*
 * Lets one window accept files dragged from the shell and hands their paths, as UTF-8, to a
 * callback. The constructor registers the object with OLE and the destructor revokes it. OLE then
 * calls DragEnter, DragOver, DragLeave and Drop in the order of the drag. DragEnter records in
 * carriesFiles_ whether the data offers a CF_HDROP file list, and DragOver refuses the drop while
 * it does not. Drop reads the list through PathsOf, frees the medium, and passes any non-empty
 * result to take_. The reference count starts at 1 and only tracks OLE's own AddRef and Release
 * calls.
 */
#include "platform/win32/Win32DropTarget.h"

#include "platform/win32/WideText.h"

#include <shellapi.h>

namespace tally {

Win32DropTarget::Win32DropTarget(HWND window, Take take) : window_(window), take_(std::move(take)) {
    // Registration needs OLE to be initialised on the calling thread. When it fails, the window
    // takes no drops, and registered_ keeps the destructor from revoking it.
    registered_ = SUCCEEDED(RegisterDragDrop(window_, this));
}

Win32DropTarget::~Win32DropTarget() {
    // The window may already be destroyed by the time this object dies, so revoking is skipped
    // then.
    if (registered_ && IsWindow(window_)) RevokeDragDrop(window_);
}

std::vector<std::string> Win32DropTarget::PathsOf(HDROP drop) {
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF makes DragQueryFileW return the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    paths.reserve(count);
    std::wstring path;
    for (UINT i = 0; i < count; ++i) {
        // The length does not count the terminator. For a 10-character path the buffer holds 11,
        // and the resize cuts it back to 10.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        path.assign(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        // A file whose name comes back empty is left out rather than handed on as "".
        if (!path.empty()) paths.push_back(Utf8FromWide(path));
    }
    return paths;
}

bool Win32DropTarget::CarriesFiles(IDataObject* data) {
    // The format is a shell file list in global memory, the only form Drop reads.
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Only S_OK counts as offered; S_FALSE or an error, like a null data object, means no files.
    return data && data->QueryGetData(&format) == S_OK;
}

HRESULT Win32DropTarget::QueryInterface(REFIID iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
        *object = static_cast<IDropTarget*>(this);
        // The caller receives a counted reference, as COM requires of every interface
        // QueryInterface hands out.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Win32DropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
// The window owns the target; the count only keeps OLE's own references honest.
ULONG Win32DropTarget::Release() { return static_cast<ULONG>(InterlockedDecrement(&references_)); }

HRESULT Win32DropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    // When the data does carry files, *effect is left as the source proposed it.
    carriesFiles_ = CarriesFiles(data);
    if (!carriesFiles_) *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT Win32DropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
    if (!carriesFiles_) *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT Win32DropTarget::DragLeave() {
    // This is reset so that the next drag starts undecided.
    carriesFiles_ = false;
    return S_OK;
}

HRESULT Win32DropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    carriesFiles_ = false;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // Without the file list in global memory there is nothing to take, so the drop is refused.
    if (!data || data->GetData(&format, &medium) != S_OK) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    std::vector<std::string> paths;
    // If the memory cannot be locked, paths stays empty and the drop is refused below.
    if (auto* drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
        paths = PathsOf(drop);
        GlobalUnlock(medium.hGlobal);
    }
    // The paths are already copied out as UTF-8, so the medium can be released before the callback
    // runs.
    ReleaseStgMedium(&medium);
    if (paths.empty()) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // On success *effect keeps the effect the source proposed.
    take_(std::move(paths));
    return S_OK;
}

}  // namespace tally
