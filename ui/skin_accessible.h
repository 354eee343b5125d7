#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class QWidget;

// What screen readers and desktop automation (AT-SPI) learn about the skinned
// controls, which Qt's own accessibility cannot describe: they are painted by
// hand and keep their on state outside Qt's check state.
namespace kv {

class CSkinButton;
class CSkinCheckButton;
class CSkinSliderCtrl;

// Registers the interfaces below with Qt's accessibility (once; later calls
// do nothing). Called before the first window is made.
void InstallSkinAccessibility();

// The name of a skinned control: its accessible name when it has one, else
// its text, else its tooltip as plain text.
QString SkinControlName(const QWidget& control, const QString& text);

// A tool, caption or dialog button: a push button named by its tooltip,
// checked while switched on, pressed as a click presses it.
class SkinButtonAccessible : public QAccessibleWidget {
public:
    explicit SkinButtonAccessible(CSkinButton* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    CSkinButton* button() const;
};

// A check box or radio mark: checked when checked or switched on; press and
// toggle both do what a click does (the owner switches it).
class SkinCheckAccessible : public QAccessibleWidget {
public:
    explicit SkinCheckAccessible(CSkinCheckButton* check);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    CSkinCheckButton* check() const;
};

// The position and volume sliders: the value is the slider's position; a
// value set is taken as a drag of the thumb (CSkinSliderCtrl::ChooseValue).
class SkinSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SkinSliderAccessible(CSkinSliderCtrl* slider);

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    CSkinSliderCtrl* slider() const;
};

} // namespace kv
