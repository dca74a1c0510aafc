/*
 * Lets the program give a control an accessible name and description of its own. AnnotationsOf
 * keeps a heap-allocated Annotations in a window property and subclasses the control with
 * NamedControlProc. On WM_GETOBJECT for the client object, that procedure wraps the system's
 * standard accessible object in a NamedAccessible holding a copy of the annotations, which answers
 * name and description from them and passes the other calls to the standard object. WM_NCDESTROY
 * frees the annotations and removes the subclass.
 */
#include "platform/win32/Win32Accessibility.h"

#include "platform/win32/WideText.h"

#include <initguid.h>
#include <oleacc.h>

namespace tally {
namespace {

// What the program says of a control beyond the system's own answers.
struct Annotations {
    // An empty string means no annotation, and the system's own answer is used.
    std::wstring name;
    std::wstring description;
};

// The system's accessible object for a control, answering with the program's name and
// description where it gave them. Everything else (role, state, location, actions) is
// the system's.
class NamedAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to standard, which the destructor releases.
    NamedAccessible(IAccessible* standard, Annotations annotations)
        : standard_(standard), annotations_(std::move(annotations)) {}
    ~NamedAccessible() { standard_->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // Only these three interfaces are answered, all by this object; any other is refused, even
        // one the standard object has.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Interlocked so that references taken and dropped on several threads stay counted.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        // Deleting at the last release requires the object to have been made with new, as
        // NamedControlProc does.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // When Answer returns false (a child, no text, or a failed allocation), the standard
        // object answers instead.
        return Answer(child, annotations_.name, name) ? S_OK : standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return Answer(child, annotations_.description, text) ? S_OK : standard_->get_accDescription(child, text);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT n, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(n, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return standard_->get_accHelp(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return standard_->get_accFocus(focus); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return standard_->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return standard_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return standard_->accDoDefaultAction(child); }
    // Setting a name or value is not supported here and is not passed on.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // The program's text about the control itself, where it has one.
    static bool Answer(const VARIANT& child, const std::wstring& text, BSTR* answer) {
        // Only a VT_I4 CHILDID_SELF asks about the control itself; the control's children keep the
        // system's answers.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF || text.empty()) return false;
        *answer = SysAllocString(text.c_str());
        // If SysAllocString fails, false lets the standard object answer.
        return *answer != nullptr;
    }

    IAccessible* standard_;
    Annotations annotations_;
    // Starts at 1 for the creator, which drops it after handing the object out.
    LONG references_ = 1;
};

constexpr const wchar_t* kProperty = L"LorvaneTallyDesk.Annotations";
constexpr UINT_PTR kSubclassId = 0x414e4e4f;

// Answers WM_GETOBJECT for the client object with the named one; the rest as before.
LRESULT CALLBACK NamedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The object id is compared as a 32-bit LONG because OBJID_CLIENT is negative and lParam
    // carries it in its low 32 bits.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT)) {
        const auto* annotations = static_cast<const Annotations*>(GetPropW(control, kProperty));
        IAccessible* standard = nullptr;
        // Without annotations, or when no standard object can be made, the message goes on to
        // default handling.
        if (annotations && SUCCEEDED(CreateStdAccessibleObject(control, static_cast<LONG>(OBJID_CLIENT), IID_IAccessible,
                                                        reinterpret_cast<void**>(&standard)))) {
            // The annotations are copied into the object, so it stays valid after the control and
            // its property are gone.
            auto* named = new NamedAccessible(standard, *annotations);
            // LresultFromObject takes a reference for the client, and Release then drops the
            // creator's, leaving only the client's.
            const LRESULT result = LresultFromObject(IID_IAccessible, wParam, named);
            named->Release();
            return result;
        }
    }
    if (message == WM_NCDESTROY) {
        // On WM_NCDESTROY the property's Annotations is freed and the subclass removed before the
        // message is passed on.
        delete static_cast<Annotations*>(RemovePropW(control, kProperty));
        RemoveWindowSubclass(control, &NamedControlProc, kSubclassId);
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

Annotations& AnnotationsOf(HWND control) {
    auto* annotations = static_cast<Annotations*>(GetPropW(control, kProperty));
    // On first use for a control, the Annotations is created and the subclass installed; later
    // calls find the property and reuse it.
    if (!annotations) {
        annotations = new Annotations;
        SetPropW(control, kProperty, annotations);
        SetWindowSubclass(control, &NamedControlProc, kSubclassId, 0);
    }
    return *annotations;
}

}  // namespace

// Takes effect on the next WM_GETOBJECT, since each one copies the annotations anew.
void SetAccessibleName(HWND control, const std::string& name) { AnnotationsOf(control).name = WideFromUtf8(name); }

void AnnounceChange(HWND control, const std::string& text) {
    AnnotationsOf(control).description = WideFromUtf8(text);
    // The event makes screen readers ask again, which reaches get_accDescription with the new
    // text.
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace tally
