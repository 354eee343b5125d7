#pragma once

#include "ui_texts.h"

#include <Qt>

#include <optional>
#include <span>

// The keyboard: which key does what in the main window, the text a tooltip
// and the key sheet give each key, and the tool button each key presses.
namespace kv::app {

enum class KeyCommand : int {
    PlayPause,
    StopToStart,
    PreviousRecording,
    NextRecording,
    StepBack,
    StepForward,
    Slower,
    Faster,
    NormalSpeed,
    PreviousEvent,
    NextEvent,
    Back10Seconds,
    Forward10Seconds,
    FullScreen,
    LeaveFullScreen,
    Snapshot,
    Join,
    Zoom,
    Mirror,
    MapSwitch,
    Browse,
    Delete,
    Settings,
    CsvList,
    ViewSwitch,
    EventList,
    KeySheet,
};

struct KeyBinding {
    KeyCommand command;
    int key;                         // Qt::Key
    Qt::KeyboardModifiers modifiers; // exactly these of Shift, Ctrl, Alt and Meta
    int toolButton;                  // the button the key presses, -1 for none
    UiText description;              // what the key sheet says it does
};

// Every binding, in the order the key sheet lists them; a command may have
// more than one key (its first is the one tooltips name).
std::span<const KeyBinding> KeyBindings();

// The binding of a key press (null for none); keypad keys count as the same keys.
const KeyBinding* FindKeyBinding(int key, Qt::KeyboardModifiers modifiers);
// Its command.
std::optional<KeyCommand> FindKeyCommand(int key, Qt::KeyboardModifiers modifiers);

// The key as the key sheet and the tooltips write it ("Space", "Ctrl+→", "[").
QString KeyText(const KeyBinding& binding);

// A tool button's tooltip with its key: "再生 (Space)"; the tip unchanged
// for a button without a key.
QString TipWithKey(const QString& tip, int toolButton);

} // namespace kv::app
