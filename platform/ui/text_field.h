#pragma once

// Single-line text fields and combo boxes of the model. The field edits
// itself (GTK entries do too), so the model keeps the text, the selection,
// the undo history of the field and the editing state; a formatter may refuse
// a proposed text. Text is held in UTF-16, the unit lengths are counted in.

#include "platform/ui/view.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Filters what a field may hold while it is edited.
class Formatter : public Object
{
public:
    // False refuses the proposed text; a refusal may carry a description.
    virtual bool IsPartialStringValid(const std::u16string& proposed, std::string* errorDescription)
    {
        (void)proposed;
        (void)errorDescription;
        return true;
    }
};

// The text clipboard as fields and text views see it: the general pasteboard
// (its UTF-8 plain text), unless a source is set in its place.
using TextClipboardReader = std::function<std::u16string()>;
using TextClipboardWriter = std::function<void(const std::u16string&)>;
void SetTextClipboard(TextClipboardReader reader, TextClipboardWriter writer);
std::u16string ReadTextClipboard();
void WriteTextClipboard(const std::u16string& text);

std::u16string ToUtf16(const std::string& utf8);
std::string ToUtf8(const std::u16string& utf16);

class TextField : public View
{
public:
    using View::View;

    // Programmatic text: no undo entry, no change hook (as a string value).
    void SetStringValue(const std::string& utf8);
    std::string StringValue() const { return ToUtf8(text_); }
    const std::u16string& Text16() const { return text_; }

    bool editable = true;
    bool selectable = true;
    bool secure = false;
    bool drawsBackground = true;
    int alignment = 0; // 0 left, 1 centre, 2 right
    std::string placeholder;
    // Colours of 0..1 components from the toolkit's look; unset keeps the
    // theme's. The caret takes the text colour.
    bool hasColours = false;
    double textColour[3] = {0, 0, 0};
    double backgroundColour[3] = {1, 1, 1};

    void SetEnabled(bool enabled);
    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled_; }

    Formatter* GetFormatter() const { return formatter_.get(); }
    void SetFormatter(Formatter* formatter) { formatter_ = formatter; }

    // Editing: the field edits while it is its window's first responder.
    bool IsEditing() const { return editing_; }
    size_t SelectionStart() const { return selStart_; }
    size_t SelectionEnd() const { return selEnd_; }
    void SetSelection(size_t start, size_t end);

    // User edits; each goes through the formatter and the undo history and
    // calls TextDidChange. False when nothing changed (refused or empty).
    bool InsertText(const std::u16string& s);
    bool DeleteBackward();
    bool DeleteForward();
    bool Paste();
    void Copy();
    bool Cut();
    void SelectAll() { SetSelection(0, text_.size()); }
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // What a backend reports after its widget changed the whole text.
    bool ReplaceAllFromUser(const std::u16string& newText, size_t caret);
    // Asked before the backend's widget pastes on its own (the selection a
    // middle click pastes, a dropped text): false refuses, and the field
    // reports the refusal as it does for a paste.
    bool AcceptsPasteFromUser() { return PasteAllowed(); }

    // Responder.
    bool AcceptsFirstResponder() const override
    {
        return enabled_ && (editable || selectable) && acceptsFocus;
    }
    bool CanBecomeKeyView() const override
    {
        return AcceptsFirstResponder() && !IsHiddenOrHasHiddenAncestor();
    }
    bool BecomeFirstResponder() override;
    bool ResignFirstResponder() override;
    void KeyDown(const Event& e) override;
    void MouseDown(const Event& e) override;
    bool acceptsFocus = true;

protected:
    // Hooks of the toolkit's field classes.
    virtual void TextDidBeginEditing() {}
    virtual void TextDidChange() {}
    virtual void TextDidEndEditing() {}
    // A refused proposal that carries a description.
    virtual void ValidationFailed(const std::string&) {}
    // Paste: false refuses it (the field then reports the refusal itself).
    virtual bool PasteAllowed() { return true; }
    // Tab and Shift-Tab while editing: the key-view loop moves on.
    virtual void InsertTab(bool backwards);
    // Keys the field does not edit with (Return, arrows up and down, Escape)
    // go on up the chain unless this answers true.
    virtual bool HandleFieldKey(const Event&) { return false; }

private:
    struct UndoStep
    {
        std::u16string before, after;
        size_t selBefore, selAfter;
    };
    bool ApplyEdit(std::u16string proposed, size_t caret, bool typing);

    std::u16string text_;
    size_t selStart_ = 0, selEnd_ = 0;
    bool enabled_ = true;
    bool editing_ = false;
    bool lastWasTyping_ = false;
    Ref<Formatter> formatter_;
    std::vector<UndoStep> undo_, redo_;
};

// An editable field with a list of texts below it.
class ComboBox : public TextField
{
public:
    using TextField::TextField;

    // The rows come from the data source (the toolkit's manager).
    std::function<int()> numberOfItems;
    std::function<std::string(int)> itemText;
    bool completes = true;

    int SelectedRow() const { return selectedRow_; }
    // Programmatic; no hook.
    void SelectRow(int row);
    void ReloadData();
    bool IsPopupOpen() const { return popupOpen_; }

    // User actions: the list opens, a row is picked, the list closes.
    void OpenPopup();
    void ClosePopup();
    void PickRow(int row);

protected:
    virtual void WillPopUp() {}
    virtual void WillDismiss() {}
    virtual void SelectionDidChange() {}

private:
    int selectedRow_ = -1;
    bool popupOpen_ = false;
};

} // namespace platform
