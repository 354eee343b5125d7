// What screen readers and desktop automation learn about the skinned controls
// through Qt's accessibility: names, roles, states, the press and toggle
// actions and the sliders' values.

#include "message_dialog.h"
#include "skin_accessible.h"
#include "skin_button.h"
#include "skin_dialog.h"
#include "skin_slider.h"
#include "ui_fonts.h"
#include "ui_scale.h"

#include "wait_for.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kv {
namespace {

// Each test first calls InstallSkinAccessibility in SetUp, so every interface queried below is the
// one Qt returns after that call, not one created before it.
class SkinAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override { InstallSkinAccessibility(); }

    // Returns Qt's interface for the widget. A null result is only recorded here, because an
    // EXPECT inside a helper cannot end the test, so every caller still ASSERTs before using the
    // pointer.
    static QAccessibleInterface* Of(QWidget& widget) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
        EXPECT_NE(iface, nullptr);
        return iface;
    }
};

// One row per button kind: the inputs first, then the expected accessible name and checked state.
// The check flag also decides the expected role, the checkable state and whether the toggle action
// is offered.
struct ControlCase {
    const char* what;
    bool check;             // a CSkinCheckButton, else a CSkinButton
    QString text;           // the check button's text
    QString tip;            // tooltip
    QString accessibleName; // set by the owner
    bool enabled;
    bool switchedOn;
    QString name; // expected
    bool checked; // expected
};

// The expected names trace the order of precedence: an accessible name set by the owner beats the
// tooltip, and a check box's text beats its tooltip. A rich tooltip is read as plain text, so
// "<b>閉じる</b>" gives "閉じる", and "&A" gives "A" without the ampersand.
TEST_F(SkinAccessibleTest, NameRoleAndStateOfEachKindOfButton) {
    const QString play = QStringLiteral("再生 (Space)");
    // clang-format off
    const ControlCase cases[] = {
        {"tool button named by its tooltip", false, {}, play, {}, true, false, play, false},
        {"tool button switched on", false, {}, QStringLiteral("ミラー"), {}, true, true,
         QStringLiteral("ミラー"), true},
        {"tool button disabled", false, {}, play, {}, false, false, play, false},
        {"own name before the tooltip", false, {}, play, QStringLiteral("再生"), true, false,
         QStringLiteral("再生"), false},
        {"rich tooltip read as plain text", false, {}, QStringLiteral("<b>閉じる</b>"), {}, true,
         false, QStringLiteral("閉じる"), false},
        {"check box named by its text", true, QStringLiteral("すべて表示"),
         QStringLiteral("tip"), {}, true, false, QStringLiteral("すべて表示"), false},
        {"check box without text: its tooltip", true, {}, QStringLiteral("イベント録画"), {},
         true, true, QStringLiteral("イベント録画"), true},
        {"check box disabled while on keeps its tick", true, {}, {}, QStringLiteral("常時"),
         false, true, QStringLiteral("常時"), true},
        {"check box disabled and off", true, QStringLiteral("&A"), {}, {}, false, false,
         QStringLiteral("A"), false},
    };
    // clang-format on
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Owns whichever control the row builds and deletes it at the end of the iteration, so no
        // control outlives its own row.
        std::unique_ptr<QAbstractButton> control;
        if (c.check) {
            auto* check = new CSkinCheckButton(1, c.text);
            check->SetSwitchedOn(c.switchedOn);
            control.reset(check);
        } else {
            auto* button = new CSkinButton(1);
            button->SetSwitchedOn(c.switchedOn);
            control.reset(button);
        }
        control->setToolTip(c.tip);
        // An empty accessibleName in the row leaves the widget's own name unset, so the name has
        // to come from the text or the tooltip. For example, "own name before the tooltip" sets
        // "再生" over the tooltip "再生 (Space)" and expects "再生".
        if (!c.accessibleName.isEmpty()) {
            control->setAccessibleName(c.accessibleName);
        }
        control->setEnabled(c.enabled);
        QAccessibleInterface* iface = Of(*control);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        EXPECT_EQ(iface->role(), c.check ? QAccessible::CheckBox : QAccessible::Button);
        const QAccessible::State state = iface->state();
        EXPECT_EQ(bool(state.disabled), !c.enabled);
        EXPECT_EQ(bool(state.checkable), c.check);
        // Every row expects checked to match switchedOn, even for a push button, which still
        // reports checkable as false. In the "常時" row a disabled check box that is switched on
        // still reports checked.
        EXPECT_EQ(bool(state.checked), c.checked);
        QAccessibleActionInterface* actions = iface->actionInterface();
        ASSERT_NE(actions, nullptr);
        // Every control offers press, and only check boxes also offer toggle, which is what the
        // row's check flag says.
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        EXPECT_EQ(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()),
                  c.check);
    }
}

TEST_F(SkinAccessibleTest, PressActionClicksAnEnabledButtonOnly) {
    struct Case {
        const char* what;
        bool enabled;
        bool disableBeforeTheClickRuns;
        // The number of commandClicked signals expected in total, after both the press and the
        // unrelated action.
        int clicks;
    };
    const Case cases[] = {
        {"enabled", true, false, 1},
        {"disabled", false, false, 0},
        {"disabled after the request, before the click", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The id given to the constructor is the value commandClicked carries, so 38002 is
        // expected back.
        CSkinButton button(38002);
        button.setToolTip(QStringLiteral("再生"));
        button.setEnabled(c.enabled);
        std::vector<int> commands;
        QObject::connect(&button, &CSkinButton::commandClicked,
                         [&commands](int id) { commands.push_back(id); });
        QAccessibleInterface* iface = Of(button);
        ASSERT_NE(iface, nullptr);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The click comes after the request returned (a command may open a
        // modal dialog): never inside doAction.
        EXPECT_TRUE(commands.empty());
        // Disabling the button after doAction has returned, but before events run, must cancel the
        // click. The deferred click therefore has to test the enabled state when it runs, not when
        // it was requested.
        if (c.disableBeforeTheClickRuns) {
            button.setEnabled(false);
        }
        if (c.clicks > 0) {
            // The click arrives only once events are processed, so the test waits for it rather
            // than checking straight away.
            ASSERT_TRUE(WaitFor([&] { return !commands.empty(); }));
            EXPECT_EQ(commands, std::vector<int>{38002});
        } else {
            // Lets events run for a while, so a click that should not happen would have had time
            // to arrive before the list is checked.
            RunEventsFor(100);
            EXPECT_TRUE(commands.empty());
        }
        // Other actions press nothing.
        iface->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        RunEventsFor(50);
        // The count is still the row's one or zero, so the increase action added nothing.
        EXPECT_EQ(static_cast<int>(commands.size()), c.clicks);
    }
}

TEST_F(SkinAccessibleTest, ToggleAndPressSwitchACheckBoxAsItsOwnerDoes) {
    // The owner switches the box on a click (as the browser's kind filters do).
    CSkinCheckButton check(7, QStringLiteral("駐車録画"));
    QObject::connect(&check, &CSkinCheckButton::commandClicked,
                     [&check](int) { check.SetSwitchedOn(!check.switchedOn()); });
    QAccessibleInterface* iface = Of(check);
    ASSERT_NE(iface, nullptr);
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);

    EXPECT_FALSE(iface->state().checked);
    // Toggle arrives as a deferred click, so the checked state is polled until it turns true.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(WaitFor([&] { return bool(iface->state().checked); }));
    // Press clicks the same way as toggle, so here it switches the box back off.
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(WaitFor([&] { return !iface->state().checked; }));

    // Once the box is disabled, toggle must not click it: switchedOn stays false, and the state
    // reports the box as disabled and unchecked.
    check.setEnabled(false);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    RunEventsFor(100);
    EXPECT_FALSE(check.switchedOn());
    EXPECT_FALSE(iface->state().checked);
    EXPECT_TRUE(iface->state().disabled);
}

// The owner of a slider seeks and shows the new position, as the playback
// controller does with the position slider.
struct SliderOwner {
    // Each signal is recorded as a letter and the value it carried: 'd' for buttonDown, 'm' for
    // thumbMoved, 'u' for buttonUp. The reports can then be compared as one sequence.
    explicit SliderOwner(CSkinSliderCtrl& slider) {
        QObject::connect(&slider, &CSkinSliderCtrl::buttonDown, [this](int, int value) {
            reports.push_back({'d', value});
        });
        QObject::connect(&slider, &CSkinSliderCtrl::thumbMoved, [this](int, int value) {
            reports.push_back({'m', value});
        });
        QObject::connect(&slider, &CSkinSliderCtrl::buttonUp, [this, &slider](int, int value) {
            reports.push_back({'u', value});
            // The slider's position changes only through this call on buttonUp. Without it the
            // expected positions of 700, 1800 and 0 would stay at 120.
            slider.SetPosition(value);
        });
    }
    std::vector<std::pair<char, int>> reports;
};

TEST_F(SkinAccessibleTest, SliderValueIsReadAndSetAsADrag) {
    struct Case {
        const char* what;
        bool enabled;
        bool interactive;
        int asked;
        std::vector<std::pair<char, int>> reports;
        // For the three rows that take the request, the clamped value ends up here through the
        // owner's SetPosition. The two rows that ignore it keep 120.
        int position; // after the request
    };
    // clang-format off
    const Case cases[] = {
        {"inside the range", true, true, 700, {{'d', 700}, {'m', 700}, {'u', 700}}, 700},
        {"beyond the maximum", true, true, 5000, {{'d', 1800}, {'m', 1800}, {'u', 1800}}, 1800},
        {"below the minimum", true, true, -3, {{'d', 0}, {'m', 0}, {'u', 0}}, 0},
        {"while the slider ignores the mouse", true, false, 700, {}, 120},
        {"disabled", false, true, 700, {}, 120},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSkinSliderCtrl slider(1);
        slider.setAccessibleName(QStringLiteral("再生位置"));
        slider.SetRange(0, 1800);
        slider.SetPosition(120);
        // A slider that is not interactive must report readOnly and ignore the request, just as a
        // disabled one does.
        slider.SetInteractive(c.interactive);
        slider.setEnabled(c.enabled);
        // The owner connects after the range and the position are set, so any signals those
        // setters emit are not recorded and the reports start empty.
        SliderOwner owner(slider);

        QAccessibleInterface* iface = Of(slider);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Slider);
        EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("再生位置"));
        EXPECT_EQ(bool(iface->state().disabled), !c.enabled);
        EXPECT_EQ(bool(iface->state().readOnly), !c.interactive);
        QAccessibleValueInterface* value = iface->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->minimumValue().toInt(), 0);
        EXPECT_EQ(value->maximumValue().toInt(), 1800);
        EXPECT_EQ(value->currentValue().toInt(), 120);

        // Plays the request as a whole drag, synchronously: down, move and up, all with the value
        // clamped to the range. For example, 5000 becomes 1800 and -3 becomes 0, and the reports
        // are compared at once, without waiting.
        value->setCurrentValue(c.asked);
        EXPECT_EQ(owner.reports, c.reports);
        // After the replayed drag the slider must not be left with grabbedBeside set.
        EXPECT_FALSE(slider.grabbedBeside());
        // The accessible value and the slider's own position agree after the owner has applied the
        // buttonUp value.
        EXPECT_EQ(value->currentValue().toInt(), c.position);
        EXPECT_EQ(slider.position(), c.position);
    }
}

// The play button becomes the pause button by its tooltip; its name follows.
// (The change is also announced to the desktop, which the offscreen platform
// has no bridge for; the AT-SPI test reads the new name.)
TEST_F(SkinAccessibleTest, NameFollowsTheTooltip) {
    CSkinButton play(38002);
    play.setToolTip(QStringLiteral("再生 (Space)"));
    QAccessibleInterface* iface = Of(play);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("再生 (Space)"));
    play.setToolTip(QStringLiteral("一時停止 (Space)"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("一時停止 (Space)"));
    // Querying again gives the same pointer, so the name is read live from the tooltip and is not
    // stored when the interface is made.
    EXPECT_EQ(Of(play), iface); // the same interface, not a new one
}

TEST_F(SkinAccessibleTest, DialogButtonsAreNamedAndPressable) {
    // Scale factors of 1.0 and a 96 dpi font, so the dialog is built at its unscaled size.
    const UiScale scale(1.0, 1.0);
    const QFont font = UiFonts(QStringLiteral("Noto Sans CJK JP"), scale, 96.0).pt10();

    // The skinned close button of the dialogs: named by its tooltip.
    CSkinDialog dialog(scale, font);
    dialog.resize(400, 300);
    std::vector<int> commands;
    QObject::connect(&dialog, &CSkinDialog::CommandIssued,
                     [&commands](int id) { commands.push_back(id); });
    // The id 21 comes back through the dialog's CommandIssued signal, not through the button
    // itself, which is why the dialog is the one connected.
    QAbstractButton* close = dialog.CreateCloseButton(21);
    QAccessibleInterface* closeIface = Of(*close);
    ASSERT_NE(closeIface, nullptr);
    EXPECT_EQ(closeIface->text(QAccessible::Name), QStringLiteral("閉じる"));
    EXPECT_EQ(closeIface->role(), QAccessible::Button);
    closeIface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press is deferred here too, so the test waits for the command.
    ASSERT_TRUE(WaitFor([&] { return !commands.empty(); }));
    EXPECT_EQ(commands, std::vector<int>{21});

    // The message dialog's push buttons: named by their text.
    CMsgDlg message(scale, font, nullptr);
    message.messageText = QStringLiteral("削除しますか？");
    message.buttonStyle = kMessageYesNo;
    // InitDialog runs after messageText and buttonStyle are set, so the buttons it creates follow
    // the Yes/No style. The loop then requires both button accessors to be non-null.
    message.InitDialog();
    for (QPushButton* button : {message.OkButton(), message.CancelButton()}) {
        ASSERT_NE(button, nullptr);
        QAccessibleInterface* iface = Of(*button);
        ASSERT_NE(iface, nullptr);
        // A push button's accessible name must equal its visible text, and it must not be empty.
        EXPECT_EQ(iface->text(QAccessible::Name), button->text());
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
}

} // namespace
} // namespace kv
