#pragma once

// Single-line text inputs: the ordinary input (also the text part of the
// numeric input), the password input, and the formatters that filter typing.
// Each input keeps its own undo history (the model field holds it) and
// reports changes, focus, clicks and refused pastes to its window by command.

#include "platform/ui/text_field.h"

#include <cstdint>
#include <string>

class LWindow;

// Notifications the inputs post with the field as sender.
inline constexpr const char* kTextInputChangedNotification = "LCocoaTextInputChanged";
inline constexpr const char* kTextInputSetTextNotification = "LCocoaTextInputSetText";
inline constexpr const char* kTextInputDidEndEditingNotification = "LCocoaTextInputDidEndEditing";

// Refuses texts longer than the limit in UTF-16 units (0: unlimited).
class LTextMaxLengthFormatter : public platform::Formatter
{
public:
    explicit LTextMaxLengthFormatter(uint64_t limit = 0) : uMaximumTextLength(limit) {}
    bool IsPartialStringValid(const std::u16string& proposed, std::string* error) override;
    uint64_t maximumTextLength() const { return uMaximumTextLength; }
    void setMaximumTextLength(uint64_t n) { uMaximumTextLength = n; }
    uint64_t uMaximumTextLength;
};

using LEditFilterFunction = bool (*)(LWindow* window, const char* proposedUtf8);

// Asks a filter function of the toolkit code; without one every change is refused.
class LEditControlFormatter : public platform::Formatter
{
public:
    LEditControlFormatter(LEditFilterFunction function, LWindow* window) : pFunc(function), pWindow(window) {}
    bool IsPartialStringValid(const std::u16string& proposed, std::string* error) override;
    LEditFilterFunction pFunc;
    LWindow* pWindow;
};

class LCocoaTextInputImpl : public platform::TextField
{
public:
    LCocoaTextInputImpl(platform::Rect frame, LWindow* window);
    ~LCocoaTextInputImpl() override;

    void setID(int id) { SetTag(id); }
    // Sets the text and reports it as a change, as typing does.
    void setText(const char* text);
    void setMaximumTextLength(uint32_t n);
    void setFormatDecimal(bool decimal);
    void setReadOnlyFlag(bool readOnly);
    void setEnabled(bool enabled);
    void setAcceptsFirstResponder(bool accepts) { acceptsFocus = accepts; }
    const std::string& prompt() const { return placeholder; }
    void setPrompt(const char* text);
    bool textChanged() const { return _textChanged; }
    void setTextChanged(bool changed) { _textChanged = changed; }
    LWindow* window() const { return pWindow; }
    void setWindow(LWindow* window) { pWindow = window; }

    void RightMouseDown(const platform::Event& e) override;
    void MouseDown(const platform::Event& e) override;

    LWindow* pWindow = nullptr;
    bool bReadOnlyFlag = false;
    bool _textChanged = false;

protected:
    void TextDidBeginEditing() override;
    void TextDidChange() override;
    void TextDidEndEditing() override;
    void ValidationFailed(const std::string& description) override;
    bool PasteAllowed() override;
    // What follows a change: bubble tip, mark, command, notification.
    void textDidChange();

private:
    uint64_t setTextToken_ = 0;
};

class LCocoaTextInputPasswdImpl : public platform::TextField
{
public:
    LCocoaTextInputPasswdImpl(platform::Rect frame, LWindow* window);
    void setID(int id) { SetTag(id); }
    void setMaximumTextLength(uint32_t n);
    void setReadOnlyFlag(bool readOnly);
    void RightMouseDown(const platform::Event& e) override;

    LWindow* pWindow = nullptr;
    bool bReadOnlyFlag = false;

protected:
    void TextDidChange() override;
    void TextDidEndEditing() override;
};

// Creation flags of the toolkit's text inputs.
enum : uint32_t
{
    kTextInputPassword = 1,
    kTextInputNumbersOnly = 2,
    kTextInputReadOnly = 4,
    kTextInputAlignCentre = 8,
    kTextInputAlignRight = 16,
};

struct LTextInput
{
    // At the creation placeholder, or at a rectangle in points.
    static void Create(LWindow* window, int32_t id, uint32_t flags);
    // 21 points high; the other form takes the caller's height.
    static void CreateAt(LWindow* window, int32_t id, uint32_t flags, int x, int y, int width);
    static void CreateAt(LWindow* window, int32_t id, uint32_t flags, int x, int y, int width, int height);
    static void SetFilter(LWindow* window, int32_t id, LEditFilterFunction function);
    static void SetMaxLength(LWindow* window, int32_t id, uint32_t length);
    static void SetPrompt(LWindow* window, int32_t id, const char* prompt);
    // Storing a paste-blocked command makes the input refuse pastes.
    static void SetPasteBlockedCommand(LWindow* window, int32_t id, int32_t command);
    static void SetCommand(LWindow* window, int32_t id, const void* key, int32_t command);
};

struct LTextField
{
    // The editor being typed in for the text field with the id: our fields
    // edit themselves, so the field while it holds the focus; else null.
    static platform::TextField* FindFieldEditor(platform::View* view, int32_t id);
    static void SetText(LWindow* window, int32_t id, const char* text);
    // Up to size - 1 bytes from a field (an editor: at most 259), cut at a
    // character; null with the buffer empty when neither has the id.
    static char* GetText(LWindow* window, int32_t id, char* buffer, size_t size);
    static void GetTextLong(LWindow* window, int32_t id, std::string* out);
    static void SetInt(LWindow* window, int32_t id, int64_t value);
    static int64_t GetInt(LWindow* window, int32_t id);
    // On the field being typed in, else the editor with the id.
    static void SelectAllText(LWindow* window, int32_t id);
    // After a validation message: the caret goes past the end, the text stays.
    static void ResetSelection(LWindow* window, int32_t id);
};
