/*
 * Tests the keyboard table: each binding has a combination text used by no other binding,
 * FindKeyCommand maps each key and modifier set back to its own command, each tool button index
 * stays below kToolButtons, and every command up to KeySheet has a key. Further cases check that
 * the Shift and Ctrl modifiers choose among commands while the keypad modifier is ignored, and
 * that tooltips and the key sheet dialog show the keys.
 */
#include "key_commands.h"
#include "key_sheet_dlg.h"
#include "tool_bar.h"

#include <QSet>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace kv::app {
namespace {

// Duplicates are found by the KeyText string, so two bindings that print alike fail even if their
// key codes differ.
TEST(KeyCommands, EachKeyMeansOneCommandAndEveryCommandHasAKey) {
    QSet<QString> seen;
    QSet<int> commands;
    for (const KeyBinding& b : KeyBindings()) {
        const QString combination = KeyText(b);
        EXPECT_FALSE(seen.contains(combination)) << "twice: " << combination.toStdString();
        seen.insert(combination);
        commands.insert(static_cast<int>(b.command));
        EXPECT_EQ(FindKeyCommand(b.key, b.modifiers), std::optional<KeyCommand>(b.command))
            << combination.toStdString();
        EXPECT_LT(b.toolButton, playback::kToolButtons);
    }
    // The distinct commands must number KeySheet's value plus one, as many as the values from 0
    // through KeySheet.
    EXPECT_EQ(commands.size(), static_cast<qsizetype>(KeyCommand::KeySheet) + 1);
}

TEST(KeyCommands, ModifiersChooseTheCommandAndKeypadStateDoesNot) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<KeyCommand> command;
    };
    // The keypad modifier alone maps like no modifier, while Alt, Shift with Ctrl together, Return
    // and A map to no command.
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, KeyCommand::StepBack},
        {Qt::Key_Left, Qt::ShiftModifier, KeyCommand::Back10Seconds},
        {Qt::Key_Left, Qt::ControlModifier, KeyCommand::PreviousEvent},
        {Qt::Key_Left, Qt::KeypadModifier, KeyCommand::StepBack},
        {Qt::Key_Left, Qt::AltModifier, std::nullopt},
        {Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, std::nullopt},
        {Qt::Key_Right, Qt::ShiftModifier, KeyCommand::Forward10Seconds},
        {Qt::Key_Period, Qt::NoModifier, KeyCommand::NextEvent},
        {Qt::Key_Comma, Qt::ControlModifier, KeyCommand::Settings},
        {Qt::Key_E, Qt::NoModifier, KeyCommand::EventList},
        {Qt::Key_E, Qt::ControlModifier, KeyCommand::CsvList},
        {Qt::Key_BracketRight, Qt::NoModifier, KeyCommand::Faster},
        {Qt::Key_Backspace, Qt::NoModifier, KeyCommand::NormalSpeed},
        {Qt::Key_Return, Qt::NoModifier, std::nullopt}, // Enter never ends the window
        {Qt::Key_A, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindKeyCommand(c.key, c.modifiers), c.command)
            << "key " << c.key << " modifiers " << c.modifiers.toInt();
    }
}

TEST(KeyCommands, TooltipsAndTheSheetNameTheKeys) {
    // TipWithKey appends the button's key in parentheses; the index -1 returns the text unchanged.
    EXPECT_EQ(TipWithKey(QStringLiteral("再生"), playback::kPlayButton),
              QStringLiteral("再生 (Space)"));
    EXPECT_EQ(TipWithKey(QStringLiteral("設定"), playback::kSettingsButton),
              QStringLiteral("設定 (Ctrl+,)"));
    EXPECT_EQ(TipWithKey(QStringLiteral("x"), -1), QStringLiteral("x"));

    // The sheet must hold one row per KeySheetRows entry, each with a non-empty key text and a
    // non-empty description.
    CKeySheetDlg sheet(QFont{});
    const std::vector<std::pair<QString, QString>> rows = KeySheetRows();
    ASSERT_EQ(sheet.table()->rowCount(), static_cast<int>(rows.size()));
    bool both = false;
    for (int row = 0; row < sheet.table()->rowCount(); ++row) {
        const QString keys = sheet.table()->item(row, 0)->text();
        EXPECT_FALSE(keys.isEmpty());
        EXPECT_FALSE(sheet.table()->item(row, 1)->text().isEmpty());
        both = both || keys == QStringLiteral(",  /  Ctrl+←");
    }
    EXPECT_TRUE(both) << "the previous event's two keys share a row";
}

} // namespace
} // namespace kv::app
