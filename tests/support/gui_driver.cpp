// The test driver: acts as the user through the real widgets when the window system runs
// (through the model otherwise) and reads back what the windows show.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QWidget>

#include "window/gui_internal.h"
#include "support/test_driver.h"

using namespace gui;

namespace driver {
namespace {

// Gives a control the user could act on. It must exist, be of the expected kind and not be hidden
// in the model; anything else gives nullptr, and callers then do nothing.
gui::Control* Usable(std::int64_t id, ControlKind kind) {
    gui::Control* c = FindControl(id);
    // Hidden controls cannot be reached by the user.
    if (c == nullptr || c->Kind != kind || c->Hidden) return nullptr;
    return c;
}

// With a real QScrollBar, the widget's own action moves it by the widget's step sizes. Without
// one, the model position plus `delta` is clamped and reported with false as the last argument,
// where MoveScrollBar passes true.
void ScrollBy(std::int64_t id, QAbstractSlider::SliderAction action, std::int64_t delta) {
    gui::Control* c = Usable(id, ControlKind::ScrollBar);
    if (c == nullptr) return;
    if (auto* bar = qobject_cast<QScrollBar*>(c->Widget.data())) {
        bar->triggerAction(action);
        return;
    }
    UserScrolled(id, ClampScroll(*c, c->Pending + delta), false);
}

std::string FromQ(const QString& s) { return s.toStdString(); }

}  // namespace

// Unknown ids and greyed items are ignored, as a user cannot choose them. An item backed by a
// QAction is chosen by triggering the action, so the same path as a real choice runs.
void ChooseMenuItem(std::int64_t itemId) {
    MenuEntry* e = FindItem(itemId);
    if (e == nullptr || e->Greyed) return;
    if (e->Action != nullptr)
        e->Action->trigger();
    else
        UserChoseMenuItem(itemId);
}

void ClickControl(std::int64_t id) {
    gui::Control* c = FindControl(id);
    // Only the hidden flag is checked here, because the kind decides what a click does; any kind
    // not listed below ignores the click.
    if (c == nullptr || c->Hidden) return;
    switch (c->Kind) {
        case ControlKind::PushButton:
        case ControlKind::ImageButton:
            if (auto* button = qobject_cast<QAbstractButton*>(c->Widget.data()))
                button->click();
            else
                UserClicked(id);
            break;
        case ControlKind::TextLabel:
            if (QWidget* label = c->Widget.data()) {
                // A label has no click method, so a left press and release one pixel inside its
                // corner are sent straight to it, as a real mouse would deliver them.
                const QPointF local(1, 1);
                const QPointF global = label->mapToGlobal(local);
                QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
                QCoreApplication::sendEvent(label, &press);
                QCoreApplication::sendEvent(label, &release);
            } else if ((c->Style & LabelReportsClicks) != 0) {
                UserClicked(id);
            }
            break;
        case ControlKind::CheckBox:
            ToggleCheckBox(id);
            break;
        default:
            break;
    }
}

void ToggleCheckBox(std::int64_t id) {
    gui::Control* c = Usable(id, ControlKind::CheckBox);
    if (c == nullptr) return;
    // A real QCheckBox is clicked, so it flips itself and emits its own signals. The model path
    // passes the new state: a Value of 0 reports true, and anything else reports false.
    if (auto* box = qobject_cast<QCheckBox*>(c->Widget.data()))
        box->click();
    else
        UserToggled(id, c->Value == 0);
}

void MoveScrollBar(std::int64_t id, std::int64_t position) {
    gui::Control* c = Usable(id, ControlKind::ScrollBar);
    if (c == nullptr) return;
    // Clamped before either path, so the widget and the model receive the same in-range position.
    position = ClampScroll(*c, position);
    if (auto* bar = qobject_cast<QScrollBar*>(c->Widget.data())) {
        // A drag: the thumb jumps to where the mouse is; the bar reports every position passed.
        bar->setSliderDown(true);
        bar->setSliderPosition(static_cast<int>(position));
        bar->setSliderDown(false);
        return;
    }
    UserScrolled(id, position, true);
}

void ScrollBarArrow(std::int64_t id, int direction) {
    // Only the sign of `direction` counts: 5 and 1 both move one step forward, and 0 does nothing.
    if (direction == 0) return;
    ScrollBy(id, direction > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub,
             direction > 0 ? 1 : -1);
}

void ScrollBarPage(std::int64_t id, int direction) {
    if (direction == 0) return;
    gui::Control* c = FindControl(id);
    // A missing control gives a page of 1, but ScrollBy then finds no usable bar and does nothing.
    // With a Page of 20 and a direction of -2, the model moves by -20.
    const std::int64_t page = c != nullptr ? c->Page : 1;
    ScrollBy(id, direction > 0 ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub,
             direction > 0 ? page : -page);
}

void RequestClose(std::int64_t windowId) {
    Window* w = FindWindow(windowId);
    if (w == nullptr) return;
    // A real frame is closed through Qt, so its close handling runs as it would for the user;
    // otherwise the model is told directly.
    if (w->Frame != nullptr)
        w->Frame->close();
    else
        UserRequestedClose(windowId);
}

std::vector<std::int64_t> OpenWindows() {
    std::vector<std::int64_t> ids;
    // The ids come in the order of the model's window table.
    for (const auto& [id, w] : L().Windows) ids.push_back(id);
    return ids;
}

std::string WindowTitle(std::int64_t windowId) {
    Window* w = FindWindow(windowId);
    if (w == nullptr) return std::string();
    if (w->Frame == nullptr) return w->Title;
    QString title = w->Frame->windowTitle();
    // In a Qt window title a single "[*]" is the modified-state placeholder, and "[*][*]" stands
    // for a literal "[*]". This turns the escaped form back into the text the user reads.
    title.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
    return FromQ(title);
}

ControlInfo Control(std::int64_t id) {
    ControlInfo info;
    gui::Control* c = FindControl(id);
    if (c == nullptr) return info;
    info.Kind = c->Kind;
    info.Id = c->Id;
    info.Window = c->Window;
    info.X = c->X;
    info.Y = c->Y;
    info.Width = c->Width;
    info.Height = c->Height;
    info.Text = c->Text;
    info.Hidden = c->Hidden;
    info.Value = c->Value;
    info.ImageId = c->ImageId;
    // Model values are filled first, so a control without a widget still reports its layout, text
    // and sunken look from its style flags.
    info.Sunken = (c->Kind == ControlKind::TextLabel && (c->Style & LabelSunken) != 0) ||
                  (c->Kind == ControlKind::ImageView && (c->Style & ViewSunken) != 0);
    QWidget* widget = c->Widget.data();
    if (widget == nullptr) return info;
    // What the window really shows.
    const QRect g = widget->geometry();
    info.X = g.x();
    info.Y = g.y();
    info.Width = g.width();
    info.Height = g.height();
    info.Hidden = widget->isHidden();
    // Any widget based on QFrame takes its sunken look from the real frame, and a sunken shadow
    // counts only when a frame shape is drawn.
    if (auto* frame = qobject_cast<QFrame*>(widget))
        info.Sunken = frame->frameShadow() == QFrame::Sunken && frame->frameShape() != QFrame::NoFrame;
    // The casts rely on each kind's widget being of the class named. Text and values read from the
    // widget replace the model's.
    switch (c->Kind) {
        case ControlKind::TextLabel:
            info.Text = FromQ(static_cast<QLabel*>(widget)->text());
            break;
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
            info.Text = UnescapeMnemonics(FromQ(static_cast<QAbstractButton*>(widget)->text()));
            if (c->Kind == ControlKind::CheckBox) info.Value = static_cast<QCheckBox*>(widget)->isChecked() ? 1 : 0;
            break;
        case ControlKind::ProgressBar:
            info.Value = static_cast<QProgressBar*>(widget)->value();
            break;
        case ControlKind::ScrollBar:
            info.Value = static_cast<QScrollBar*>(widget)->value();
            break;
        default:
            break;
    }
    return info;
}

QWidget* ControlWidget(std::int64_t id) {
    gui::Control* c = FindControl(id);
    return c != nullptr ? c->Widget.data() : nullptr;
}

std::vector<ControlInfo> Controls(std::int64_t windowId) {
    std::vector<ControlInfo> list;
    for (const auto& [id, c] : L().Controls)
        if (c.Window == windowId) list.push_back(Control(id));
    return list;
}

std::vector<MenuItemInfo> MenuItems(std::int64_t windowId) {
    std::vector<MenuItemInfo> list;
    Window* w = FindWindow(windowId);
    Menu* m = w != nullptr ? FindMenu(w->MenuId) : nullptr;
    if (m == nullptr) return list;
    for (const MenuEntry& e : m->Entries) {
        // Dead entries are left out of the list entirely.
        if (e.Dead) continue;
        MenuItemInfo info;
        info.Id = e.Id;
        info.Label = e.Label;
        info.Icon = e.Icon;
        info.Checked = e.Checked;
        info.Greyed = e.Greyed;
        info.IsSeparator = e.Kind == EntryKind::Separator;
        info.IsSubmenu = e.Kind == EntryKind::Title || e.Kind == EntryKind::Submenu;
        std::string path;
        // Walks parent indices until a negative one, putting each label in front. An item whose
        // parent is "Recent", under "File", gets the path "File > Recent".
        for (int p = e.Parent; p >= 0; p = m->Entries[static_cast<std::size_t>(p)].Parent) {
            const std::string& label = m->Entries[static_cast<std::size_t>(p)].Label;
            path = path.empty() ? label : label + " > " + path;
        }
        info.Path = path;
        if (QAction* a = e.Action.data()) {
            // A live action's text replaces the label, except on separators. Only entries of kind
            // Item take their check and enabled state from the action.
            if (!info.IsSeparator) info.Label = UnescapeMnemonics(FromQ(a->text()));
            if (e.Kind == EntryKind::Item) {
                info.Checked = a->isChecked();
                info.Greyed = !a->isEnabled();
            }
        }
        list.push_back(std::move(info));
    }
    return list;
}

bool MenuItemChecked(std::int64_t itemId) {
    MenuEntry* e = FindItem(itemId);
    // Unknown ids read as unchecked; the getters below likewise give not greyed and an empty
    // label.
    if (e == nullptr) return false;
    return e->Action != nullptr ? e->Action->isChecked() : e->Checked;
}

bool MenuItemGreyed(std::int64_t itemId) {
    MenuEntry* e = FindItem(itemId);
    if (e == nullptr) return false;
    return e->Action != nullptr ? !e->Action->isEnabled() : e->Greyed;
}

std::string MenuItemLabel(std::int64_t itemId) {
    MenuEntry* e = FindItem(itemId);
    if (e == nullptr) return std::string();
    return e->Action != nullptr ? UnescapeMnemonics(FromQ(e->Action->text())) : e->Label;
}

// Gives the size of the model's event queue.
std::size_t PendingEvents() { return L().Queue.size(); }

}  // namespace driver
