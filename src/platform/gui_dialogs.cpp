// Modal file dialogs, message boxes and opening web addresses, through the dialog source:
// Qt's dialogs unless another source took their place.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "platform/gui_internal.h"

namespace gui {
namespace {

// Routes every dialog through Source(): the DialogSource set by UseDialogSource or, when that is
// nullptr, the static QtDialogs. Each entry that shows a modal window holds a ModalScope while it
// runs, which raises L().ModalDepth and first dispatches pending events. File dialogs leave the
// chosen filter's index in L().ChosenFilter for GetChosenFilterIndex, and -1 after a cancel. Under
// UnattendedPlatform the Qt dialogs answer at once: a cancel, No, or nothing. ToQ passes the
// length explicitly, so the string need not end at its first NUL.
QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// While a dialog is up the message pump keeps running: queued control events get their
// callbacks now, and events that arrive meanwhile get them at once.
struct ModalScope {
    // The depth is raised before dispatching, so callbacks run by DispatchPending already see a
    // dialog as up.
    ModalScope() {
        ++L().ModalDepth;
        DispatchPending();
    }
    // Runs on every exit from the scope, including an exception out of the dialog, so the depth
    // always returns to its earlier value.
    ~ModalScope() { --L().ModalDepth; }
    // A copy would decrement the depth twice for a single increment.
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// "desc|pattern|desc|pattern" -> Qt name filters "desc (pattern pattern)".
QStringList NameFilters(const std::string& filter) {
    // For "Pictures|*.png;*.bmp|All|*" this gives "Pictures (*.png *.bmp)" and "All (*)". A last
    // description with no pattern after it is dropped, because the loop needs i + 1 in range.
    const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

// Prefers the active window, then the first window in L().Windows that has a frame, and otherwise
// shows the dialog with no parent.
QWidget* DialogParent() {
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr) return active;
    for (auto& [id, w] : L().Windows)
        if (w.Frame != nullptr) return w.Frame;
    return nullptr;
}

std::string FileDialog(bool save, const std::string& title, const std::string& initial, const std::string& filter) {
    // Reset first, so every early return, the unattended cancel included, leaves -1.
    L().ChosenFilter = -1;
    if (UnattendedPlatform()) return std::string();  // nobody to answer: a cancel

    QFileDialog dialog(DialogParent(), ToQ(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // A path to an existing file is returned without asking whether to replace it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog takes a typed name of a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = NameFilters(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!initial.empty()) {
        const QFileInfo info(ToQ(initial));
        // A folder opens the dialog inside it; any other path, existing or not, is preselected as
        // the file name.
        if (info.isDir())
            dialog.setDirectory(info.absoluteFilePath());
        else
            dialog.selectFile(ToQ(initial));
    }
    if (dialog.exec() != QDialog::Accepted) return std::string();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::string();
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    // indexOf gives -1 when the selected filter is not in the list, and that becomes 0. With no
    // filters at all, the index is 0 as well.
    L().ChosenFilter = filters.isEmpty() ? 0 : std::max<qsizetype>(index, 0);
    return QDir::toNativeSeparators(files.first()).toStdString();
}

class QtDialogs final : public DialogSource {
public:
    FileChoice ChooseFile(bool save, const std::string& title, const std::string& initial,
                          const std::string& filter) override {
        std::string path = FileDialog(save, title, initial, filter);
        // Reads the index that FileDialog stored just before it returned.
        return FileChoice{std::move(path), L().ChosenFilter};
    }

    bool AskYesNo(const std::string& title, const std::string& text) override {
        if (UnattendedPlatform()) return false;  // nobody to answer: No
        QMessageBox box(QMessageBox::Question, ToQ(title), ToQ(text), QMessageBox::Yes | QMessageBox::No,
                        DialogParent());
        box.setTextFormat(Qt::PlainText);
        // No is the default button, so pressing Enter does not answer Yes.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    void Notify(const std::string& title, const std::string& text) override {
        if (UnattendedPlatform()) return;
        QMessageBox box(QMessageBox::Information, ToQ(title), ToQ(text), QMessageBox::Ok, DialogParent());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    void OpenAddress(const std::string& address) override {
        if (UnattendedPlatform()) return;
        QDesktopServices::openUrl(QUrl(ToQ(address)));
    }
};

DialogSource* ChosenSource = nullptr;  // nullptr: WindowSystemDialogs()

DialogSource& Source() { return ChosenSource != nullptr ? *ChosenSource : WindowSystemDialogs(); }

std::string AskForFile(bool save, const std::string& title, const std::string& initial, const std::string& filter) {
    ModalScope modal;
    FileChoice choice = Source().ChooseFile(save, title, initial, filter);
    // Set again after the source returns, because a replacement source may not touch ChosenFilter
    // itself. An empty path counts as a cancel and gives -1.
    L().ChosenFilter = choice.Path.empty() ? -1 : choice.FilterIndex;
    return std::move(choice.Path);
}

}  // namespace

void ForgetPendingDialogs() { Source().Forget(); }

}  // namespace gui

using namespace gui;

DialogSource& WindowSystemDialogs() {
    // Built on first use and shared by every caller for the rest of the program.
    static QtDialogs dialogs;
    return dialogs;
}

// Passing nullptr goes back to the Qt dialogs.
void UseDialogSource(DialogSource* source) { ChosenSource = source; }

std::string ShowOpenFileDialog(const std::string& title, const std::string& initial, const std::string& filter) {
    return AskForFile(false, title, initial, filter);
}

std::string ShowSaveFileDialog(const std::string& title, const std::string& initial, const std::string& filter) {
    return AskForFile(true, title, initial, filter);
}

// -1 after a cancel, otherwise the zero-based filter index from the last file dialog.
std::int64_t GetChosenFilterIndex() { return L().ChosenFilter; }

bool ShowMessageBox(const std::string& title, const std::string& text) {
    ModalScope modal;
    return Source().AskYesNo(title, text);
}

void ShowNotice(const std::string& title, const std::string& text) {
    ModalScope modal;
    Source().Notify(title, text);
}

// Not modal: there is no ModalScope here, so the depth and pending events are left alone.
void LaunchExternal(const std::string& address) { Source().OpenAddress(address); }
