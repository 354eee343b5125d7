#include "skin_accessible.h"

#include "skin_button.h"
#include "skin_slider.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMetaObject>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace kv {

namespace {

// A tooltip changes the name of a control that has no name of its own (the
// play button becomes the pause button): screen readers hear of it.
class TooltipNameWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange && QAccessible::isActive()) {
            QAccessibleEvent changed(watched, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
        return false;
    }
};

void WatchTooltip(QWidget* control) {
    static auto* const watcher = new TooltipNameWatcher; // lives as long as the program
    control->installEventFilter(watcher);
}

QAccessibleInterface* SkinControlFactory(const QString&, QObject* object) {
    // Qt asks for the most derived class first: a match here covers the
    // subclasses of the skinned controls too.
    if (auto* button = qobject_cast<CSkinButton*>(object)) {
        WatchTooltip(button);
        return new SkinButtonAccessible(button);
    }
    if (auto* check = qobject_cast<CSkinCheckButton*>(object)) {
        WatchTooltip(check);
        return new SkinCheckAccessible(check);
    }
    if (auto* slider = qobject_cast<CSkinSliderCtrl*>(object)) {
        WatchTooltip(slider);
        return new SkinSliderAccessible(slider);
    }
    return nullptr;
}

// A click, as the mouse gives it, once the caller's request has returned: a
// command may open a modal dialog, and the desktop's request must not wait
// for it to close. A button disabled in the meantime does nothing
// (QAbstractButton::click).
void ClickLater(QAbstractButton* button) {
    if (!button->isEnabled()) {
        return;
    }
    // Dropped with the button when it goes away before the call is run.
    QMetaObject::invokeMethod(
        button, [button] { button->click(); }, Qt::QueuedConnection);
}

} // namespace

void InstallSkinAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(SkinControlFactory);
        return true;
    }();
    (void)installed;
}

QString SkinControlName(const QWidget& control, const QString& text) {
    if (!control.accessibleName().isEmpty()) {
        return control.accessibleName();
    }
    if (!text.isEmpty()) {
        QString plain = text;
        return plain.remove(QLatin1Char('&'));
    }
    const QString tip = control.toolTip();
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// ---------------------------------------------------------------------------

SkinButtonAccessible::SkinButtonAccessible(CSkinButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

CSkinButton* SkinButtonAccessible::button() const {
    return static_cast<CSkinButton*>(widget());
}

QString SkinButtonAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        return SkinControlName(*button(), button()->text());
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State SkinButtonAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    const CSkinButton* b = button();
    s.pressed = b->isDown();
    s.checkable = b->isCheckable();
    s.checked = (b->isCheckable() && b->isChecked()) || b->switchedOn();
    return s;
}

QStringList SkinButtonAccessible::actionNames() const {
    return {pressAction()};
}

void SkinButtonAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        ClickLater(button());
    }
}

// ---------------------------------------------------------------------------

SkinCheckAccessible::SkinCheckAccessible(CSkinCheckButton* check)
    : QAccessibleWidget(check, QAccessible::CheckBox) {}

CSkinCheckButton* SkinCheckAccessible::check() const {
    return static_cast<CSkinCheckButton*>(widget());
}

QString SkinCheckAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        return SkinControlName(*check(), check()->text());
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State SkinCheckAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    const CSkinCheckButton* c = check();
    s.pressed = c->isDown();
    s.checkable = true;
    s.checked = (c->isCheckable() && c->isChecked()) || c->switchedOn();
    return s;
}

QStringList SkinCheckAccessible::actionNames() const {
    return {toggleAction(), pressAction()};
}

void SkinCheckAccessible::doAction(const QString& actionName) {
    if (actionName == toggleAction() || actionName == pressAction()) {
        ClickLater(check());
    }
}

// ---------------------------------------------------------------------------

SkinSliderAccessible::SkinSliderAccessible(CSkinSliderCtrl* slider)
    : QAccessibleWidget(slider, QAccessible::Slider) {}

CSkinSliderCtrl* SkinSliderAccessible::slider() const {
    return static_cast<CSkinSliderCtrl*>(widget());
}

void* SkinSliderAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::ValueInterface) {
        return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

QString SkinSliderAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return SkinControlName(*slider(), QString());
    case QAccessible::Value:
        return QString::number(slider()->position());
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State SkinSliderAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // A slider that ignores the mouse (while a recording opens) takes no value.
    s.readOnly = !slider()->interactive();
    return s;
}

QVariant SkinSliderAccessible::currentValue() const {
    return slider()->position();
}

void SkinSliderAccessible::setCurrentValue(const QVariant& value) {
    bool number = false;
    const int chosen = value.toInt(&number);
    if (number) {
        slider()->ChooseValue(chosen);
    }
}

QVariant SkinSliderAccessible::maximumValue() const {
    return slider()->maximum();
}

QVariant SkinSliderAccessible::minimumValue() const {
    return slider()->minimum();
}

QVariant SkinSliderAccessible::minimumStepSize() const {
    return 1;
}

} // namespace kv
