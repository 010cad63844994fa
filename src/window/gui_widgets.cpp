// The Qt mirror of the window layer's model: top-level frames with a fixed-height menu bar
// above a client area, and one widget per control. Widgets only report what the user does;
// every state they show is pushed from the model.
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "window/gui_internal.h"

namespace gui {

namespace {

// Marks code that runs inside a Qt signal or event handler: widgets must not be deleted
// under the handler's feet there.
struct HandlerScope {
    // Nesting counts: a handler that sets off another handler raises the depth twice, and Dispose
    // defers deletion while the depth is above zero.
    HandlerScope() { ++L().HandlerDepth; }
    // Runs when the scope ends, including during exception unwinding, so the depth goes back down
    // even when a report throws.
    ~HandlerScope() { --L().HandlerDepth; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// Realization order of control widgets (see Control::Sequence).
std::uint64_t NextSequence() {
    // Starts at zero, so the first realized widget gets 1 and each later one a larger number;
    // sorting controls by Sequence gives the order in which their current widgets were made.
    static std::uint64_t realized = 0;
    return ++realized;
}

int ToInt(std::int64_t v) {
    // Saturates instead of wrapping: for example, 3000000000 becomes 2147483647, and -3000000000
    // becomes the int minimum.
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The explicit length means the string needs no terminator and keeps any embedded NUL bytes.
QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

void Dispose(QObject* object) {
    if (object == nullptr) return;
    // Hidden first, so the widget vanishes from the screen at once even when its deletion waits.
    if (auto* w = qobject_cast<QWidget*>(object)) w->hide();
    // Deleting the widget whose signal or event is still being handled would pull it out from
    // under that handler, so deletion is deferred to the DeferredDelete flush in PumpQt.
    if (L().HandlerDepth > 0)
        object->deleteLater();  // flushed by the next poll
    else
        delete object;
}

QPixmap PixmapFromPicture(const Picture& p) {
    // A non-positive size or too few pixels gives a null pixmap, so a bad picture shows as
    // nothing.
    if (p.Width <= 0 || p.Height <= 0 || p.Pixels.size() < static_cast<std::size_t>(p.Width * p.Height))
        return QPixmap();
    // Format_RGB32 stores each pixel as 0xffRRGGBB.
    QImage image(ToInt(p.Width), ToInt(p.Height), QImage::Format_RGB32);
    const std::uint32_t* source = p.Pixels.data();
    const auto width = static_cast<std::size_t>(p.Width);
    // The source has no row padding: each row starts exactly Width pixels after the previous one.
    for (int y = 0; y < image.height(); ++y, source += width) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Red in the low byte to qRgb's order: red and blue change places.
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t c = source[x];
            // For example, c = 0x00112233 (red 0x33, green 0x22, blue 0x11) becomes 0xFF332211,
            // with the alpha byte forced to opaque.
            line[x] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        }
    }
    return QPixmap::fromImage(std::move(image));
}

// Whether `widget`, a view's label, shows exactly what PixmapFromPicture makes of `p`.
bool LabelShowsPicture(QWidget* widget, const Picture& p) {
    // A widget that is not a QLabel, such as an image button, never matches, so the caller
    // repaints it.
    auto* label = qobject_cast<QLabel*>(widget);
    if (label == nullptr || p.Width <= 0 || p.Height <= 0 ||
        p.Pixels.size() < static_cast<std::size_t>(p.Width * p.Height))
        return false;
    const QPixmap pixmap = label->pixmap();
    // A size mismatch rejects at once, before any pixel is compared.
    if (pixmap.isNull() || pixmap.width() != p.Width || pixmap.height() != p.Height) return false;
    QImage image = pixmap.toImage();  // shares the pixmap's pixels
    // A pixmap held in another format is converted, so the comparison below sees the same layout
    // that PixmapFromPicture writes.
    if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t* source = p.Pixels.data();
    const auto width = static_cast<std::size_t>(p.Width);
    for (int y = 0; y < image.height(); ++y, source += width) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t c = source[x];
            // The same swap formula as PixmapFromPicture, opaque alpha included; the first pixel
            // that differs ends the check with false.
            if (line[x] != (0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu))) return false;
        }
    }
    return true;
}

// The widget holds the pixels now: the control keeps only the picture's size.
void LetShownPixelsGo(Control& c) { std::vector<std::uint32_t>().swap(c.Shown.Pixels); }

QIcon IconFor(std::int64_t imageId) {
    // An unknown image id gives an empty icon, not an error.
    const Picture* p = GetNativeImageHandle(imageId);
    return p == nullptr ? QIcon() : QIcon(PixmapFromPicture(*p));
}

QString EscapeTitle(const std::string& title) {
    // "[*]" is Qt's modified-marker placeholder; doubled it shows literally.
    QString t = ToQ(title);
    t.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return t;
}

class FrameWidget : public QWidget {
public:
    // Stores only the window id; the window is looked up again at each event, so a frame whose
    // window is gone reports nothing.
    explicit FrameWidget(std::int64_t id) : id_(id) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // The program decides: a close request is only reported.
        event->ignore();
        HandlerScope scope;
        Window* w = FindWindow(id_);
        // The Frame == this test stops a stale frame from reporting for a window id that now owns
        // a different frame.
        if (w != nullptr && w->Frame == this) UserRequestedClose(id_);
    }

private:
    std::int64_t id_;
};

class ClickLabel : public QLabel {
public:
    ClickLabel(std::int64_t id, QWidget* parent) : QLabel(parent), id_(id) {}

protected:
    // The base handler runs first. A click counts only when the left button is released inside the
    // label, so a press dragged off the label is dropped.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        HandlerScope scope;
        Control* c = FindControl(id_);
        // The style bit is read at release time, so changing LabelReportsClicks takes effect
        // without a new widget.
        if (c != nullptr && c->Widget == this && (c->Style & LabelReportsClicks) != 0) UserClicked(id_);
    }

private:
    std::int64_t id_;
};

}  // namespace

// Doubles each '&' so Qt shows it literally instead of as a mnemonic: "R&D" becomes "R&&D".
std::string EscapeMnemonics(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        out += ch;
        if (ch == '&') out += '&';
    }
    return out;
}

// Reverses EscapeMnemonics: "&&" becomes one '&', and a lone '&' (a trailing one too) is dropped.
// For example, "Save &As && Quit" becomes "Save As & Quit".
std::string UnescapeMnemonics(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;  // a lone "&" marks a mnemonic and is not shown
        }
        out += text[i];
    }
    return out;
}

bool UnattendedPlatform() {
    // Before start-up no display can be shown, which counts as unattended. The offscreen and
    // minimal platforms also render nothing visible.
    if (!L().Started) return true;
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// ---- application and event pumping ------------------------------------------------------------

QFont ProgramFont() {
    // Pixel size rather than point size, so text takes the same pixels whatever logical DPI the
    // desktop reports.
    QFont font(QString::fromLatin1(kProgramFontFamily));
    font.setPixelSize(kProgramFontPixels);
    return font;
}

void CreateApplication() {
    // An application object made elsewhere is kept. The arguments are static because QApplication
    // keeps references to argc and argv for its whole life.
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "mosswick";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        // Closing every window does not end the event loop; the program decides when to stop.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // A non-GUI QCoreApplication cannot take a style or widget fonts, so setup stops here.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    // One look on every desktop: the style decides the margins around every text, and a
    // desktop theme may give menus, labels and buttons fonts of its own, which the
    // program's font replaces.
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QFont font = ProgramFont();
    QApplication::setFont(font);
    // Per-class fonts override any per-class fonts from the theme, which the application-wide font
    // alone would not replace.
    for (const char* widgetClass : {"QMenu", "QMenuBar", "QMenuItem", "QLabel", "QPushButton", "QCheckBox"})
        QApplication::setFont(font, widgetClass);
}

int MeasureMenuBarHeight() {
    // A throwaway non-native bar with one menu, measured with the current style and font, is never
    // shown and is destroyed on return. The model height is the floor.
    QMenuBar probe;
    probe.setNativeMenuBar(false);
    probe.addMenu(QStringLiteral(" File "));
    return std::max(kModelMenuBarHeight, probe.sizeHint().height());
}

void PumpQt(bool includeUserInput) {
    // processEvents called outside an event loop does not carry out deleteLater requests, so they
    // are sent explicitly. The second flush catches widgets disposed by handlers that ran during
    // processEvents.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Without user input, paints and timers still run while clicks and keys wait in the queue.
    QCoreApplication::processEvents(includeUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WaitForQueue(std::int64_t ms) {
    QEventLoop loop;
    // The previous loop is saved, so a nested wait restores it. WakeLoop points at this stack
    // object only while it exists.
    QEventLoop* outer = L().WakeLoop;
    L().WakeLoop = &loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Asks for the requested timing rather than letting Qt round it toward a coarser interval.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ToInt(ms));
    // Returns on timeout or when QuitWakeLoop quits this loop, whichever comes first.
    loop.exec();
    L().WakeLoop = outer;
}

void QuitWakeLoop() {
    // Wakes only the innermost wait; outer waits run on until their own timers fire.
    if (L().WakeLoop != nullptr) L().WakeLoop->quit();
}

// ---- windows ----------------------------------------------------------------------------------

void RealizeWindow(Window& w) {
    // A top-level widget with no parent: the window owns it through w.Frame, and the client
    // widget, being its child, goes with it.
    auto* frame = new FrameWidget(w.Id);
    // CustomizeWindowHint limits the decorations to the hints listed, so the fixed-size frame gets
    // no maximize button, and gets a minimize button only with WindowMinimizeBox.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if ((w.Flags & WindowMinimizeBox) != 0) flags |= Qt::WindowMinimizeButtonHint;
    frame->setWindowFlags(flags);
    w.Frame = frame;
    w.Client = new QWidget(frame);
    PushWindowTitle(w);
    // Sized before it is shown, so the first paint already has its final geometry.
    LayoutWindow(w);
    frame->move(ToInt(w.X), ToInt(w.Y));
    frame->show();
}

void LayoutWindow(Window& w) {
    if (w.Frame == nullptr) return;
    Menu* m = FindMenu(w.MenuId);
    QMenuBar* bar = m != nullptr ? m->Bar.data() : nullptr;
    // The bar takes room only when the window's menu exists and has been realized.
    const int barHeight = bar != nullptr ? L().MenuBarHeight : 0;
    const int width = ToInt(w.InnerWidth);
    // InnerHeight covers bar and client together. With a 22-pixel bar and InnerHeight 300, the
    // frame is 300 tall and the client starts at y 22 and is 278 tall; with InnerHeight 10, the
    // frame grows to 22 and the client is 0 tall.
    const int height = std::max(ToInt(w.InnerHeight), barHeight);
    // A fixed size also keeps the user from resizing the frame.
    w.Frame->setFixedSize(width, height);
    if (bar != nullptr) {
        bar->setFixedHeight(barHeight);
        bar->setGeometry(0, 0, width, barHeight);
        bar->show();
    }
    if (w.Client != nullptr) w.Client->setGeometry(0, barHeight, width, height - barHeight);
}

void DestroyWindowWidgets(Window& w) {
    // Deleting the frame takes its children (client, bar, controls) with it, so only the model's
    // pointers need clearing.
    Dispose(w.Frame.data());
    w.Frame = nullptr;
    w.Client = nullptr;
}

void PushWindowTitle(Window& w) {
    if (w.Frame != nullptr) w.Frame->setWindowTitle(EscapeTitle(w.Title));
}

void CentreRealizedWindow(Window& w) {
    if (w.Frame == nullptr) return;
    // A frame not yet placed on a screen falls back to the primary screen.
    QScreen* screen = w.Frame->screen() != nullptr ? w.Frame->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QRect outer = w.Frame->frameGeometry();
    // For example, with a screen at x 0 that is 1920 wide and an outer frame 820 wide, left =
    // (1920 - 820) / 2 = 550. A frame wider than the screen gets left = area.x().
    const int left = area.x() + (area.width() - std::min(area.width(), outer.width())) / 2;
    const int top = area.y() + (area.height() - std::min(area.height(), outer.height())) / 2;
    w.Frame->move(left, top);
    // The model keeps the centred position, so a later move lands in the same place.
    w.X = left;
    w.Y = top;
}

bool RealFrameGeometry(const Window& w, std::int64_t& left, std::int64_t& top, std::int64_t& width,
                       std::int64_t& innerHeight) {
    if (w.Frame == nullptr) return false;
    const QRect outer = w.Frame->frameGeometry();
    // The position comes from the outer frame, as move() uses it, while width and height below are
    // the inside only, without decorations.
    left = outer.x();
    top = outer.y();
    width = w.Frame->width();
    // The client area under the bar plus the bar: the whole inside of the frame.
    innerHeight = w.Frame->height();
    return true;
}

// ---- menus ------------------------------------------------------------------------------------

void RealizeMenu(Menu& m) {
    Window* w = FindWindow(m.Window);
    // Does nothing for an unrealized window or an existing bar, so repeated calls are harmless.
    if (w == nullptr || w->Frame == nullptr || m.Bar != nullptr) return;
    auto* bar = new QMenuBar(w->Frame);
    // Keeps the bar inside the frame, not in a platform-wide menu bar, so LayoutWindow can place
    // it and the measured height applies.
    bar->setNativeMenuBar(false);
    m.Bar = bar;
    // Entries are realized in index order, so a child listed before its parent finds no parent
    // menu and stays unrealized here.
    for (int i = 0; i < static_cast<int>(m.Entries.size()); ++i) RealizeEntry(m, i);
    // Lays the window out again, so the client moves down below the new bar.
    LayoutWindow(*w);
}

void RealizeEntry(Menu& m, int index) {
    MenuEntry& e = m.Entries[static_cast<std::size_t>(index)];
    // Dead entries are skipped, and entries that already have an action are not realized twice.
    if (e.Dead || m.Bar == nullptr || e.Action != nullptr) return;
    QMenu* parentMenu = nullptr;
    if (e.Parent >= 0) {
        parentMenu = m.Entries[static_cast<std::size_t>(e.Parent)].Menu;
        if (parentMenu == nullptr) return;
    }
    // The host becomes the Qt parent of the new menu or action, so deleting the bar or the parent
    // menu deletes them too.
    QWidget* host = parentMenu != nullptr ? static_cast<QWidget*>(parentMenu) : static_cast<QWidget*>(m.Bar.data());
    const QString label = ToQ(EscapeMnemonics(e.Label));
    switch (e.Kind) {
        case EntryKind::Title:
        case EntryKind::Submenu: {
            auto* menu = new QMenu(label, host);
            if (e.Icon >= 0) menu->setIcon(IconFor(e.Icon));
            if (parentMenu != nullptr)
                parentMenu->addMenu(menu);
            else
                m.Bar->addMenu(menu);
            e.Menu = menu;
            // The menu's own action stands for the submenu, so enabling or removing it applies to
            // the whole submenu.
            e.Action = menu->menuAction();
            break;
        }
        case EntryKind::Separator:
            e.Action = parentMenu != nullptr ? parentMenu->addSeparator() : m.Bar->addSeparator();
            break;
        case EntryKind::Item: {
            auto* action = new QAction(label, host);
            if (e.Icon >= 0) action->setIcon(IconFor(e.Icon));
            action->setIconVisibleInMenu(true);
            const std::int64_t id = e.Id;
            // The action is the connection's context, so the connection ends with it. The Action
            // == action test drops a trigger from an action that no longer belongs to the entry
            // with this id.
            QObject::connect(action, &QAction::triggered, action, [id, action] {
                HandlerScope scope;
                MenuEntry* entry = FindItem(id);
                if (entry != nullptr && entry->Action == action) UserChoseMenuItem(id);
            });
            host->addAction(action);
            e.Action = action;
            // Applies the check mark and greying at once, so the new item starts in the model's
            // state.
            PushEntryState(e);
            break;
        }
    }
}

void DestroyMenuWidgets(Menu& m) {
    // The bar owns every menu and action made for it, so one deletion clears them all and only the
    // pointers remain to reset.
    Dispose(m.Bar.data());
    m.Bar = nullptr;
    for (MenuEntry& e : m.Entries) {
        e.Action = nullptr;
        e.Menu = nullptr;
    }
}

void DestroyEntryWidgets(MenuEntry& e) {
    // A submenu's action belongs to its QMenu and goes with it; a plain item's action is deleted
    // itself, which also removes it from its menu.
    if (e.Menu != nullptr)
        Dispose(e.Menu.data());
    else
        Dispose(e.Action.data());
    e.Menu = nullptr;
    e.Action = nullptr;
}

void PushEntryState(MenuEntry& e) {
    QAction* a = e.Action;
    if (a == nullptr || e.Kind != EntryKind::Item) return;
    // Only a marked item is checkable, so an unmarked one shows no empty box, and a
    // chosen item cannot flip its own mark.
    if (e.Checked) {
        // Made checkable before it is checked, because setChecked has no effect on an action that
        // is not checkable.
        a->setCheckable(true);
        a->setChecked(true);
    } else {
        // Unchecked before checkability is removed, so the action does not keep a checked state.
        a->setChecked(false);
        a->setCheckable(false);
    }
    a->setEnabled(!e.Greyed);
}

// ---- controls ---------------------------------------------------------------------------------

void RealizeControl(Control& c) {
    Window* w = FindWindow(c.Window);
    // Needs a realized window. A control that already has a widget is left alone.
    if (w == nullptr || w->Client == nullptr || c.Widget != nullptr) return;
    QWidget* parent = w->Client;
    const std::int64_t id = c.Id;
    QWidget* widget = nullptr;
    switch (c.Kind) {
        case ControlKind::TextLabel: {
            auto* label = new ClickLabel(id, parent);
            // Plain text, so characters that look like markup show literally; labels show no
            // mnemonics either, which is why PushControlText does not escape their '&'.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(((c.Style & LabelCentered) != 0 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
            if ((c.Style & LabelSunken) != 0) {
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                label->setLineWidth(1);
            }
            widget = label;
            break;
        }
        case ControlKind::ImageView: {
            auto* view = new QLabel(parent);
            view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if ((c.Style & ViewSunken) != 0) {
                view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                // The sunken border width comes from kSunkenViewBorder, where a text label always
                // uses 1.
                view->setLineWidth(static_cast<int>(kSunkenViewBorder));
            }
            widget = view;
            break;
        }
        case ControlKind::ImageButton:
        case ControlKind::PushButton: {
            auto* button = new QPushButton(parent);
            // Without auto-default, pressing Enter in the window does not press this button.
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, button, [id, button] {
                HandlerScope scope;
                Control* self = FindControl(id);
                // A click that arrives after the control has a different widget, or is gone, is
                // dropped.
                if (self != nullptr && self->Widget == button) UserClicked(id);
            });
            widget = button;
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(parent);
            // clicked fires only on user action, not on setChecked, and the value sent is the
            // box's new state.
            QObject::connect(box, &QCheckBox::clicked, box, [id, box](bool checked) {
                HandlerScope scope;
                Control* self = FindControl(id);
                if (self != nullptr && self->Widget == box) UserToggled(id, checked);
            });
            widget = box;
            break;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
        case ControlKind::ScrollBar: {
            auto* bar = new QScrollBar(Qt::Horizontal, parent);
            bar->setSingleStep(1);
            bar->setTracking(true);
            // actionTriggered fires before the value changes, so it records what caused the coming
            // valueChanged. It only stores a number, so it needs no HandlerScope.
            QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [id, bar](int action) {
                Control* self = FindControl(id);
                if (self != nullptr && self->Widget == bar) self->LastAction = action;
            });
            QObject::connect(bar, &QAbstractSlider::valueChanged, bar, [id, bar](int value) {
                HandlerScope scope;
                Control* self = FindControl(id);
                if (self == nullptr || self->Widget != bar) return;
                // Arrows and trough clicks report one move; a drag (or wheel) every position.
                const int action = self->LastAction;
                // Reset after each use, so a value change with no recorded action reads as
                // SliderNoAction.
                self->LastAction = QAbstractSlider::SliderNoAction;
                // For example, an arrow click records SliderSingleStepAdd, so eachStep is false. A
                // value change with no recorded action counts as each step. Model pushes never get
                // here, because PushControlValue blocks signals.
                const bool eachStep = action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction;
                UserScrolled(id, value, eachStep);
            });
            widget = bar;
            break;
        }
        case ControlKind::None:
            // A control of kind None gets no widget and takes no sequence number.
            return;
    }
    c.Widget = widget;
    // The number is taken only once a widget exists, so Sequence follows the order in which
    // widgets were really made.
    c.Sequence = NextSequence();
    PushControlGeometry(c);
    PushControlText(c);
    PushControlValue(c);
    PushControlPicture(c);
    // Visibility comes last, so a control that appears already has its geometry, text, value and
    // picture.
    PushControlHidden(c);
}

namespace {

// Whether a sibling stacked above `widget` overlaps it (shown or hidden).
bool OverlappedFromAbove(const QWidget* widget) {
    // A parent's children list is in stacking order with the topmost last, so only entries after
    // this widget can lie above it. Hidden siblings count; non-widget children do not.
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr) return false;
    const QRect area = widget->geometry();
    const QObjectList& siblings = parent->children();
    const qsizetype from = siblings.indexOf(const_cast<QWidget*>(widget));
    for (qsizetype i = from + 1; i < siblings.size(); ++i) {
        QObject* o = siblings.at(i);
        if (o->isWidgetType() && static_cast<QWidget*>(o)->geometry().intersects(area)) return true;
    }
    return false;
}

}  // namespace

void KeepCreationStacking(const Control& c) {
    QWidget* widget = c.Widget;
    // A widget that overlaps no sibling shows no difference in stacking, so nothing is reordered.
    if (widget == nullptr || widget->parentWidget() == nullptr) return;
    const QRect area = widget->geometry();
    const QObjectList& children = widget->parentWidget()->children();
    if (std::none_of(children.begin(), children.end(), [&](const QObject* o) {
            return o != widget && o->isWidgetType() && static_cast<const QWidget*>(o)->geometry().intersects(area);
        }))
        return;
    // Kept widgets may have kept an older place among siblings they did not overlap: put
    // every control of the window back in the order of realization, as new widgets stack.
    std::vector<const Control*> siblings;
    // Takes only controls of the same window whose widgets share this parent.
    for (const auto& [id, other] : L().Controls) {
        if (other.Window == c.Window && other.Widget != nullptr && other.Widget->parentWidget() == widget->parentWidget())
            siblings.push_back(&other);
    }
    std::sort(siblings.begin(), siblings.end(),
              [](const Control* a, const Control* b) { return a->Sequence < b->Sequence; });
    // Raising in ascending Sequence leaves the newest on top. For example, Sequences 3, 7, 5 are
    // raised as 3, 5, 7, so 7 ends highest.
    for (const Control* other : siblings) other->Widget->raise();
}

void AdoptControlWidget(Control& c, QWidget* widget, bool showsPicture) {
    Window* w = FindWindow(c.Window);
    // A widget that cannot be adopted is discarded and a fresh one made: a null widget, a window
    // with no client, a widget under another parent, or a control that already has a widget.
    if (widget == nullptr || w == nullptr || w->Client == nullptr || widget->parentWidget() != w->Client ||
        c.Widget != nullptr) {
        Dispose(widget);
        RealizeControl(c);
        return;
    }
    c.Widget = widget;
    // The adopted widget counts as newly realized, for KeepCreationStacking.
    c.Sequence = NextSequence();
    PushControlGeometry(c);
    // A new widget would lie above all its siblings. Only siblings that overlap it show the
    // difference: raising (which repaints the widget) is needed only when one of them lies
    // above it now. Siblings that never overlap it may keep any order (see KeepCreationStacking).
    if (OverlappedFromAbove(widget)) widget->raise();
    PushControlText(c);
    PushControlValue(c);
    // The same pixels as before need no new pixmap.
    if (showsPicture && c.ImageId >= 0 && LabelShowsPicture(widget, c.Shown))
        LetShownPixelsGo(c);
    else
        PushControlPicture(c);
    PushControlHidden(c);
}

void DestroyControlWidget(Control& c) {
    // Inside a handler Dispose only hides the widget and defers deletion, but the control lets go
    // of it at once either way.
    Dispose(c.Widget.data());
    c.Widget = nullptr;
}

void PushControlGeometry(Control& c) {
    // The model's 64-bit values are clamped, so an out-of-range coordinate is pinned to the int
    // range instead of wrapping.
    if (c.Widget != nullptr) c.Widget->setGeometry(ToInt(c.X), ToInt(c.Y), ToInt(c.Width), ToInt(c.Height));
}

void PushControlText(Control& c) {
    if (c.Widget == nullptr) return;
    switch (c.Kind) {
        case ControlKind::TextLabel:
            // The casts rely on Kind matching the widget class that RealizeControl made for it.
            static_cast<QLabel*>(c.Widget.data())->setText(ToQ(c.Text));
            break;
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
            // Buttons and check boxes treat '&' as a mnemonic marker, so the model text is escaped
            // to show it literally.
            static_cast<QAbstractButton*>(c.Widget.data())->setText(ToQ(EscapeMnemonics(c.Text)));
            break;
        // Image buttons, views, bars and scroll bars show no text.
        default:
            break;
    }
}

void PushControlValue(Control& c) {
    if (c.Widget == nullptr) return;
    // Setting values fires the widgets' own signals; blocking them keeps model pushes from coming
    // back as user actions. The block lifts when it goes out of scope.
    const QSignalBlocker block(c.Widget.data());
    switch (c.Kind) {
        case ControlKind::CheckBox:
            // Any nonzero value shows as checked.
            static_cast<QCheckBox*>(c.Widget.data())->setChecked(c.Value != 0);
            break;
        case ControlKind::ProgressBar: {
            auto* bar = static_cast<QProgressBar*>(c.Widget.data());
            const int minimum = ToInt(c.Minimum), maximum = ToInt(c.Maximum), value = ToInt(c.Value);
            // An unchanged range and value skip the work, so nothing is repainted.
            if (bar->minimum() == minimum && bar->maximum() == maximum && bar->value() == value) break;
            // QProgressBar repaints itself at once on every visible step; the bar is drawn
            // with the rest of the window instead, at the next paint (ProcessPendingPaint
            // during long work), so a pass does not pay one full repaint per percent.
            const bool updates = bar->updatesEnabled();
            if (updates) bar->setUpdatesEnabled(false);
            bar->setRange(minimum, maximum);
            bar->setValue(value);
            if (updates) bar->setUpdatesEnabled(true);  // schedules the repaint
            break;
        }
        case ControlKind::ScrollBar: {
            auto* bar = static_cast<QScrollBar*>(c.Widget.data());
            // The range is set before the value, so the value is clamped to the new range rather
            // than the old one. The upper bound comes from ScrollTop(c), and the position shown is
            // Pending, not Value.
            bar->setRange(ToInt(c.Minimum), ToInt(ScrollTop(c)));
            bar->setPageStep(ToInt(c.Page));
            bar->setValue(ToInt(c.Pending));
            break;
        }
        default:
            break;
    }
}

void PushControlHidden(Control& c) {
    // Also shows a widget created after its window was shown, since such children start hidden in
    // Qt.
    if (c.Widget != nullptr) c.Widget->setVisible(!c.Hidden);
}

void PushControlPicture(Control& c) {
    if (c.Widget == nullptr) return;
    // Either way the pixels are released after the push, leaving the QLabel as their only holder.
    if (c.Kind == ControlKind::ImageView) {
        auto* view = static_cast<QLabel*>(c.Widget.data());
        if (c.ImageId >= 0)
            view->setPixmap(PixmapFromPicture(c.Shown));
        else
            view->clear();
        LetShownPixelsGo(c);
    } else if (c.Kind == ControlKind::ImageButton) {
        auto* button = static_cast<QPushButton*>(c.Widget.data());
        if (c.ImageId >= 0) {
            const QPixmap pixmap = PixmapFromPicture(c.Shown);
            // The icon size follows the picture, so the button shows it pixel for pixel instead of
            // scaled to Qt's default icon size.
            button->setIcon(QIcon(pixmap));
            button->setIconSize(pixmap.size());
        } else {
            button->setIcon(QIcon());
        }
        LetShownPixelsGo(c);
    }
}

}  // namespace gui
