// Modal file dialogs, message boxes and opening web addresses.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

#include "platform/gui_internal.h"

namespace gui {
namespace {

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// While a dialog is up the message pump keeps running: queued control events get their
// callbacks now, and events that arrive meanwhile get them at once.
struct ModalScope {
    ModalScope() {
        ++L().ModalDepth;
        DispatchPending();
    }
    ~ModalScope() { --L().ModalDepth; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// "desc|pattern|desc|pattern" -> Qt name filters "desc (pattern pattern)".
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

QWidget* DialogParent() {
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr) return active;
    for (auto& [id, w] : L().Windows)
        if (w.Frame != nullptr) return w.Frame;
    return nullptr;
}

void Record(const char* kind, const std::string& title, const std::string& text) {
    L().Shown.push_back(driver::ShownDialog{kind, title, text});
}

std::string FileDialog(bool save, const std::string& title, const std::string& initial, const std::string& filter) {
    ModalScope modal;
    Record(save ? "save" : "open", title, filter);
    if (!L().FileAnswers.empty()) {
        const FileAnswer answer = L().FileAnswers.front();
        L().FileAnswers.pop_front();
        L().ChosenFilter = answer.Path.empty() ? -1 : answer.FilterIndex;
        return answer.Path;
    }
    L().ChosenFilter = -1;
    if (UnattendedPlatform()) return std::string();  // nobody to answer: a cancel

    QFileDialog dialog(DialogParent(), ToQ(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog takes a typed name of a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = NameFilters(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!initial.empty()) {
        const QFileInfo info(ToQ(initial));
        if (info.isDir())
            dialog.setDirectory(info.absoluteFilePath());
        else
            dialog.selectFile(ToQ(initial));
    }
    if (dialog.exec() != QDialog::Accepted) return std::string();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::string();
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    L().ChosenFilter = filters.isEmpty() ? 0 : std::max<qsizetype>(index, 0);
    return QDir::toNativeSeparators(files.first()).toStdString();
}

}  // namespace
}  // namespace gui

using namespace gui;

std::string ShowOpenFileDialog(const std::string& title, const std::string& initial, const std::string& filter) {
    return FileDialog(false, title, initial, filter);
}

std::string ShowSaveFileDialog(const std::string& title, const std::string& initial, const std::string& filter) {
    return FileDialog(true, title, initial, filter);
}

std::int64_t GetChosenFilterIndex() { return L().ChosenFilter; }

bool ShowMessageBox(const std::string& title, const std::string& text) {
    ModalScope modal;
    Record("question", title, text);
    if (!L().BoxAnswers.empty()) {
        const bool yes = L().BoxAnswers.front();
        L().BoxAnswers.pop_front();
        return yes;
    }
    if (UnattendedPlatform()) return false;  // nobody to answer: No
    QMessageBox box(QMessageBox::Question, ToQ(title), ToQ(text), QMessageBox::Yes | QMessageBox::No, DialogParent());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void ShowNotice(const std::string& title, const std::string& text) {
    ModalScope modal;
    Record("notice", title, text);
    if (UnattendedPlatform()) return;
    QMessageBox box(QMessageBox::Information, ToQ(title), ToQ(text), QMessageBox::Ok, DialogParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void LaunchExternal(const std::string& address) {
    L().Launched.push_back(address);
    if (UnattendedPlatform()) return;
    QDesktopServices::openUrl(QUrl(ToQ(address)));
}
