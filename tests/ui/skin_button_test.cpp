// Skinned push buttons and check buttons: which frame each state shows, hover,
// clicks and the keyboard.

#include "skin_bitmap.h"
#include "skin_button.h"

#include "skin_test_support.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kv {
namespace {

using test::At;
using test::Render;

// One distinct colour per frame index, so a single rendered pixel shows which frame was drawn. The
// tests equate index 0 with normal, 1 with hover, 2 with pressed or on and 3 with disabled.
const QColor kFrameColours[] = {QColor(10, 200, 10), QColor(200, 200, 10), QColor(10, 10, 200),
                                QColor(120, 120, 120)};

// A strip with one flat frame per colour, each frame the given size, in the order of
// kFrameColours.
QPixmap FourFrames(QSize frame) {
    return test::FlatStrip(
        frame, {kFrameColours[0], kFrameColours[1], kFrameColours[2], kFrameColours[3]});
}

// sendEvent delivers the event synchronously, so the hover state can be checked straight after the
// call.
void Enter(QWidget& widget, QPoint at) {
    QEnterEvent enter(at, widget.mapToGlobal(at), widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &enter);
}

void Leave(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

// The event's own button is LeftButton for a press or a release and NoButton for a move. `buttons`
// is the set held after the event, so a release passes NoButton.
void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// SkinButtonFrame takes pressed by reference and may clear or set it. The rows trace the
// precedence: grayed (shown with the hover frame) beats disabled, disabled beats selected, checked
// and switched on, and those beat normal. Normal clears pressed, while selected sets it.
TEST(SkinButtonFrame, StatesAreTestedInOrder) {
    struct Case {
        SkinItemState state;
        bool switchedOn;
        bool pressedBefore;
        int frame;
        bool pressedAfter;
        // -1 means the check button's frame is the same as the push button's frame for that row.
        int checkFrame = -1; // a check button's frame when it differs from a push button's
    };
    const Case cases[] = {
        {{}, false, false, kFrameNormal, false},
        {{}, false, true, kFrameNormal, false},             // normal clears pressed
        {{.grayed = true}, false, true, kFrameHover, true}, // grayed keeps pressed
        {{.grayed = true, .disabled = true}, false, false, kFrameHover, false},
        {{.disabled = true}, false, true, kFrameDisabled, true}, // disabled keeps pressed
        {{.disabled = true, .selected = true}, false, false, kFrameDisabled, false},
        // Disabled beats on; a check box keeps its tick, greyed.
        {{.disabled = true}, true, false, kFrameDisabled, false, kFrameDisabledOn},
        {{.disabled = true, .checked = true},
         false,
         false,
         kFrameDisabled,
         false,
         kFrameDisabledOn},
        {{.grayed = true, .disabled = true, .checked = true}, false, false, kFrameHover, false},
        {{.selected = true}, false, false, kFramePressedOrOn, true},
        {{.selected = true, .checked = true}, true, false, kFramePressedOrOn, true},
        {{.checked = true}, false, true, kFramePressedOrOn, true}, // on keeps pressed
        {{}, true, false, kFramePressedOrOn, false},
        {{}, true, true, kFramePressedOrOn, true},
    };
    // The rows have no names, so the row index is traced instead.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        bool pressed = c.pressedBefore;
        EXPECT_EQ(SkinButtonFrame(c.state, c.switchedOn, pressed), c.frame);
        EXPECT_EQ(pressed, c.pressedAfter);
        EXPECT_EQ(SkinCheckButtonFrame(c.state, c.switchedOn),
                  c.checkFrame >= 0 ? c.checkFrame : c.frame);
    }
}

class SkinButtonTest : public ::testing::Test {
protected:
    // A 32 × 32 button with four 32 × 32 frames, so the centre pixel (16, 16) always lies inside
    // the frame that is drawn.
    void SetUp() override {
        button.setGeometry(0, 0, 32, 32);
        ASSERT_TRUE(button.SetSkinStrip(FourFrames({32, 32}), {32, 32}));
    }
    QColor Shown() {
        const QImage image = Render(button);
        return At(image, 16, 16);
    }
    CSkinButton button{38002};
};

// Hover shows only while the button is neither switched on nor down, and disabled beats switched
// on. Enabling again returns to frame 2, because the switched-on state is kept while the button is
// disabled.
TEST_F(SkinButtonTest, EachStateDrawsItsFrame) {
    EXPECT_EQ(button.currentFrame(), kFrameNormal);
    EXPECT_EQ(Shown(), kFrameColours[0]);

    Enter(button, {5, 5});
    EXPECT_EQ(button.currentFrame(), kFrameHover);
    EXPECT_EQ(Shown(), kFrameColours[1]);

    button.SetSwitchedOn(true); // switched on: no hover frame
    EXPECT_EQ(Shown(), kFrameColours[2]);
    button.SetSwitchedOn(false);
    Leave(button);
    EXPECT_EQ(Shown(), kFrameColours[0]);

    // setDown drives both pressed() and the frame, with no mouse event involved.
    button.setDown(true);
    EXPECT_EQ(Shown(), kFrameColours[2]);
    EXPECT_TRUE(button.pressed());
    Enter(button, {5, 5}); // pressed: no hover frame either
    EXPECT_EQ(Shown(), kFrameColours[2]);
    button.setDown(false);
    Leave(button);
    EXPECT_EQ(Shown(), kFrameColours[0]);
    EXPECT_FALSE(button.pressed());

    button.setEnabled(false);
    EXPECT_EQ(Shown(), kFrameColours[3]);
    button.SetSwitchedOn(true);
    EXPECT_EQ(Shown(), kFrameColours[3]);
    button.setEnabled(true);
    EXPECT_EQ(Shown(), kFrameColours[2]);
}

// A suspended button reports frame -1 and paints nothing, so the magenta background shows through
// at the centre.
TEST_F(SkinButtonTest, SuspendedDrawsNothing) {
    button.SetSuspended(true);
    EXPECT_EQ(button.currentFrame(), -1);
    EXPECT_EQ(At(Render(button, Qt::magenta), 16, 16), QColor(Qt::magenta));
    button.SetSuspended(false);
    EXPECT_EQ(Shown(), kFrameColours[0]);
}

TEST_F(SkinButtonTest, HoverFollowsTheMouseInsideTheButton) {
    button.show();
    Mouse(button, QEvent::MouseMove, {10, 10}, Qt::NoButton);
    EXPECT_TRUE(button.hovered());
    EXPECT_EQ(Shown(), kFrameColours[1]);
    // The move is sent straight to the widget, so hover is decided by testing the position against
    // the 32 × 32 rectangle. (40, 10) lies outside it, which clears the hover.
    Mouse(button, QEvent::MouseMove, {40, 10}, Qt::NoButton);
    EXPECT_FALSE(button.hovered());
    EXPECT_EQ(Shown(), kFrameColours[0]);
}

TEST_F(SkinButtonTest, AClickReportsTheControlId) {
    button.show();
    std::vector<int> clicked;
    QObject::connect(&button, &CSkinButton::commandClicked, [&](int id) { clicked.push_back(id); });
    Mouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    EXPECT_EQ(Shown(), kFrameColours[2]);
    Mouse(button, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_EQ(clicked, std::vector<int>{38002});
    // Released outside: no click.
    Mouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // (50, 50) lies outside the 32 × 32 button, so the release must not click, and the count stays
    // at one.
    Mouse(button, QEvent::MouseButtonRelease, {50, 50}, Qt::NoButton);
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(SkinButtonTest, KeysDoNotPressIt) {
    button.show();
    std::vector<int> clicked;
    QObject::connect(&button, &CSkinButton::commandClicked, [&](int id) { clicked.push_back(id); });
    // The button takes no focus. The loop then sends each key directly and checks that none of
    // them puts the button down or clicks it.
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    for (const int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&button, &press);
        EXPECT_FALSE(button.isDown());
        QApplication::sendEvent(&button, &release);
    }
    EXPECT_TRUE(clicked.empty());
}

TEST(SkinButton, SetSkinCutsTheBitmapAndKeepsOldFramesWhenItIsMissing) {
    CSkinButton close(19);
    // The close cross at S = 1.5: 19 × 18 frames out of a 78 × 18 bitmap.
    ASSERT_TRUE(close.SetSkin(skin::kCloseButton, QRect(100, 6, 19, 18), 1.5));
    EXPECT_EQ(close.frameCount(), 4);
    EXPECT_EQ(close.frameWidth(), 19);
    EXPECT_EQ(close.frameHeight(), 18);
    EXPECT_EQ(close.pos(), QPoint(0, 0)); // the owner places it

    // An unknown bitmap id returns false and leaves the four frames from the earlier SetSkin in
    // place.
    EXPECT_FALSE(close.SetSkin(9999, QRect(0, 0, 19, 18), 1.5));
    EXPECT_EQ(close.frameCount(), 4);

    CSkinButton play(38002);
    ASSERT_TRUE(play.SetSkin(skin::kPlay, QRect(0, 0, 48, 48), 1.5));
    EXPECT_EQ(play.frameCount(), 4);
}

// ---------------------------------------------------------------------------

class SkinCheckButtonTest : public ::testing::Test {
protected:
    // 12 × 12 frames at scale 1.0 inside a 160 × 24 widget, so the frame box is (0, 4, 12, 12),
    // and Shown samples (6, 10) inside it.
    void SetUp() override {
        check.setGeometry(0, 0, 160, 24);
        ASSERT_TRUE(check.SetSkinStrip(FourFrames({12, 12}), 1.0));
    }
    // Colour inside the frame box, which sits at (0, 4).
    QColor Shown() { return At(Render(check), 6, 10); }
    CSkinCheckButton check{32968, QStringLiteral("ABC")};
};

// (0, 4) and (11, 15) are the box's corners. (6, 3) above it, (6, 16) below it and (13, 10) to its
// right stay background.
TEST_F(SkinCheckButtonTest, FrameIsDrawnAtZeroFourWithTheTextAfterSixteen) {
    const QImage image = Render(check, Qt::magenta);
    EXPECT_EQ(At(image, 0, 4), kFrameColours[0]);
    EXPECT_EQ(At(image, 11, 15), kFrameColours[0]);
    EXPECT_EQ(At(image, 6, 3), QColor(Qt::magenta));
    EXPECT_EQ(At(image, 6, 16), QColor(Qt::magenta));
    EXPECT_EQ(At(image, 13, 10), QColor(Qt::magenta));
    EXPECT_EQ(check.textBox().left(), 16);
    // Some text pixels right of x = 16, none between the frame and there.
    bool textSeen = false;
    // Every row must be background in columns 12 to 15, the gap between box and text, while at
    // least one pixel somewhere in columns 16 to 59 must be text.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 12; x < 16; ++x) {
            EXPECT_EQ(At(image, x, y), QColor(Qt::magenta)) << x << "," << y;
        }
        for (int x = 16; x < 60; ++x) {
            textSeen = textSeen || At(image, x, y) != QColor(Qt::magenta);
        }
    }
    EXPECT_TRUE(textSeen);
}

// The layout is multiplied by S: at 1.5 the 12-pixel box at y = 4 becomes 18 pixels at y = 6, and
// the text start of 16 becomes 24.
TEST_F(SkinCheckButtonTest, FrameBoxScalesWithS) {
    CSkinCheckButton scaled(1, QString());
    ASSERT_TRUE(scaled.SetSkin(skin::kCheckBox, 1.5));
    EXPECT_EQ(scaled.frameBox(), QRect(0, 6, 18, 18));
    EXPECT_EQ(scaled.textBox().left(), 24);
    EXPECT_EQ(scaled.frameCount(), 4);
}

TEST_F(SkinCheckButtonTest, HoverOnlyInsideTheFrameBox) {
    check.show();
    Mouse(check, QEvent::MouseMove, {6, 10}, Qt::NoButton);
    EXPECT_TRUE(check.hoverInBox());
    EXPECT_EQ(Shown(), kFrameColours[1]);
    // (6, 2) is above the box at y = 4, so hover ends there, even though the pointer is still
    // inside the widget.
    Mouse(check, QEvent::MouseMove, {6, 2}, Qt::NoButton); // above the box
    EXPECT_EQ(Shown(), kFrameColours[0]);
    Mouse(check, QEvent::MouseMove, {40, 10}, Qt::NoButton); // over the text
    EXPECT_EQ(Shown(), kFrameColours[0]);
    // (11, 15) is the last pixel of the box, so it still counts as hover.
    Mouse(check, QEvent::MouseMove, {11, 15}, Qt::NoButton);
    EXPECT_EQ(Shown(), kFrameColours[1]);
    Leave(check);
    EXPECT_EQ(Shown(), kFrameColours[0]);

    check.SetSwitchedOn(true);
    Mouse(check, QEvent::MouseMove, {6, 10}, Qt::NoButton);
    EXPECT_EQ(Shown(), kFrameColours[2]); // switched on: no hover frame
}

// A click on the text at (30, 10) still reports the id. With the owner flipping the state on each
// click, the frames cycle on, off, on.
TEST_F(SkinCheckButtonTest, OwnerSwitchingOnEachClickCycles) {
    check.show();
    QObject::connect(&check, &CSkinCheckButton::commandClicked, [&](int id) {
        EXPECT_EQ(id, 32968);
        check.SetSwitchedOn(!check.switchedOn());
    });
    const QColor expected[] = {kFrameColours[2], kFrameColours[0], kFrameColours[2]};
    for (const QColor& colour : expected) {
        Mouse(check, QEvent::MouseButtonPress, {30, 10}, Qt::LeftButton);
        Mouse(check, QEvent::MouseButtonRelease, {30, 10}, Qt::NoButton);
        EXPECT_EQ(Shown(), colour);
    }
}

TEST_F(SkinCheckButtonTest, CheckableButtonCyclesByItself) {
    // Once checkable, the button flips its own checked state on each click, and the frame follows
    // isChecked with no owner involved.
    check.setCheckable(true);
    const bool expectedChecked[] = {true, false, true};
    for (const bool checked : expectedChecked) {
        check.click();
        EXPECT_EQ(check.isChecked(), checked);
        EXPECT_EQ(check.currentFrame(), checked ? kFramePressedOrOn : kFrameNormal);
    }
    // Disabled while checked: the on frame greyed, not the empty disabled one.
    check.setEnabled(false);
    EXPECT_EQ(check.currentFrame(), kFrameDisabledOn);
    // The disabled-on frame is the on colour turned grey and lifted into the range 96 to 255. For
    // (10, 10, 200), qGray gives 39, so the grey is 96 + 39 × 159 / 255 = 120.
    const int grey = 96 + qGray(kFrameColours[2].rgb()) * 159 / 255;
    EXPECT_EQ(Shown(), QColor(grey, grey, grey));
    // click() on a disabled button does nothing, so the box stays checked.
    check.click(); // a disabled button takes no click
    EXPECT_TRUE(check.isChecked());
    check.setEnabled(true);
    EXPECT_EQ(Shown(), kFrameColours[2]);
    check.setChecked(false);
    check.setEnabled(false);
    // Disabled while unchecked shows the plain disabled frame, colour 3.
    EXPECT_EQ(Shown(), kFrameColours[3]);
}

// The filters of the file browser are disabled while a recording opens: a
// ticked box drawn with the real skin keeps its white tick on a grey box,
// an unticked one shows the empty grey box, at every scale.
TEST(SkinCheckButtonSkin, ADisabledTickedBoxKeepsItsTickGreyed) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        CSkinCheckButton check(1, QString());
        ASSERT_TRUE(check.SetSkin(skin::kCheckBox, scale));
        // The widget is sized to end at the box's last pixel, so the grab covers the whole box.
        check.resize(check.frameBox().right() + 1, check.frameBox().bottom() + 1);
        const QRect box = check.frameBox();
        // Counts the white tick pixels and the saturated (blue) pixels in the box.
        const auto look = [&] {
            const QImage image = check.grab().toImage();
            int white = 0;
            int coloured = 0;
            // Only the interior is scanned, skipping the outermost row and column on each side.
            // Pixels with lightness above 235 count as white, and pixels with saturation above 60
            // count as coloured.
            for (int y = box.top() + 1; y < box.bottom(); ++y) {
                for (int x = box.left() + 1; x < box.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    white += c.lightness() > 235 ? 1 : 0;
                    coloured += c.hsvSaturation() > 60 ? 1 : 0;
                }
            }
            return std::pair{white, coloured};
        };
        check.SetSwitchedOn(true);
        const auto [onWhite, onColoured] = look();
        EXPECT_GT(onWhite, 4) << "the tick of the enabled box";
        EXPECT_GT(onColoured, onWhite) << "the blue of the enabled box";

        check.setEnabled(false);
        const auto [disabledWhite, disabledColoured] = look();
        // The same strokes, give or take the anti-aliased edge.
        EXPECT_NEAR(disabledWhite, onWhite, onWhite / 4) << "the tick is kept";
        EXPECT_EQ(disabledColoured, 0) << "drawn greyed";

        check.SetSwitchedOn(false);
        const auto [emptyWhite, emptyColoured] = look();
        EXPECT_EQ(emptyWhite, 0) << "an unticked disabled box stays empty";
        EXPECT_EQ(emptyColoured, 0);
    }
}

// An unknown bitmap returns false, and the strip from SetUp keeps drawing the normal frame.
TEST_F(SkinCheckButtonTest, MissingBitmapKeepsTheFrames) {
    EXPECT_FALSE(check.SetSkin(9999, 1.0));
    EXPECT_EQ(check.frameCount(), 4);
    EXPECT_EQ(Shown(), kFrameColours[0]);
}

} // namespace
} // namespace kv
