// Modal file dialogs, message boxes and opening web addresses, through the dialog source:
// Qt's dialogs unless another source took their place.
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "window/gui_internal.h"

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

QWidget* DialogParent() {
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr) return active;
    for (auto& [id, w] : L().Windows)
        if (w.Frame != nullptr) return w.Frame;
    return nullptr;
}

std::string FromQ(const QString& s) { return s.toStdString(); }

// The folder itself when it exists, else its nearest existing parent; empty when none.
QString NearestExistingFolder(const QString& path) {
    if (path.isEmpty()) return QString();
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    for (;;) {
        if (QFileInfo(folder).isDir()) return folder;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) return QString();
        folder = parent;
    }
}

FileChoice QtFileDialog(const FileRequest& request) {
    if (UnattendedPlatform()) return FileChoice{};  // nobody to answer: a cancel

    QStringList filters;
    for (const std::string& f : request.Filters) filters << ToQ(f);
    QFileDialog dialog(DialogParent(), ToQ(request.Title));
    PrepareFileDialog(dialog, request.Save, filters, ToQ(request.Folder));
    if (!request.InitialName.empty()) dialog.selectFile(ToQ(request.InitialName));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QStringList files = accepted ? dialog.selectedFiles() : QStringList();
    FileChoice choice;
    if (files.isEmpty()) {
        // A cancelled dialog leaves the folder it was showing for the next one.
        choice.LeftIn = FromQ(dialog.directory().absolutePath());
        return choice;
    }
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    choice.Path = QDir::toNativeSeparators(files.first()).toStdString();
    choice.FilterIndex = filters.isEmpty() ? 0 : std::max<qsizetype>(index, 0);
    return choice;
}

class QtDialogs final : public DialogSource {
public:
    FileChoice ChooseFile(const FileRequest& request) override { return QtFileDialog(request); }

    bool AskYesNo(const std::string& title, const std::string& text) override {
        if (UnattendedPlatform()) return false;  // nobody to answer: No
        QMessageBox box(QMessageBox::Question, ToQ(title), ToQ(text), QMessageBox::Yes | QMessageBox::No,
                        DialogParent());
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    void Notify(const std::string& title, const std::string& text) override {
        if (UnattendedPlatform()) return;
        QMessageBox box(QMessageBox::Information, ToQ(title), ToQ(text), QMessageBox::Ok, DialogParent());
        box.setTextFormat(Qt::PlainText);
        // A name or an address in the text can be copied.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    }

    bool OpenAddress(const std::string& address) override {
        if (UnattendedPlatform()) return true;
        return QDesktopServices::openUrl(QUrl(ToQ(address)));
    }
};

DialogSource* ChosenSource = nullptr;  // nullptr: WindowSystemDialogs()

DialogSource& Source() { return ChosenSource != nullptr ? *ChosenSource : WindowSystemDialogs(); }

std::string AskForFile(bool save, const std::string& title, const std::string& initial, const std::string& filter) {
    ModalScope modal;
    FileRequest request;
    request.Save = save;
    request.Title = title;
    request.Filter = filter;
    for (const QString& f : NameFilters(filter)) request.Filters.push_back(FromQ(f));
    request.Folder = FromQ(StartFolder());
    if (!initial.empty()) {
        const QFileInfo info(ToQ(initial));
        if (info.isDir())
            request.Folder = FromQ(info.absoluteFilePath());
        else
            request.InitialName = initial;
    }
    FileChoice choice = Source().ChooseFile(request);
    L().ChosenFilter = choice.Path.empty() ? -1 : choice.FilterIndex;
    // The next dialog opens where the user left this one: by the chosen name's folder, or
    // where a cancelled dialog was showing.
    if (!choice.Path.empty())
        L().DialogFolder = FromQ(QFileInfo(ToQ(choice.Path)).absolutePath());
    else if (!choice.LeftIn.empty())
        L().DialogFolder = choice.LeftIn;
    return std::move(choice.Path);
}

}  // namespace

QStringList NameFilters(const std::string& filter) {
    const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString shown = QLatin1Char('(') + patterns.simplified() + QLatin1Char(')');
        // "PNG (*.png)|*.png" names its patterns already.
        if (parts[i].simplified().endsWith(shown))
            filters << parts[i];
        else
            filters << parts[i] + QLatin1Char(' ') + shown;
    }
    return filters;
}

QString StartFolder() {
    const QString last = NearestExistingFolder(ToQ(L().DialogFolder));
    if (!last.isEmpty()) return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return QFileInfo(pictures).absoluteFilePath();
    return QDir::homePath();
}

void PrepareFileDialog(QFileDialog& dialog, bool save, const QStringList& filters, const QString& folder) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The open dialog takes a typed name of a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt remembers the last view of its dialogs between runs; this one always lists details.
    dialog.setViewMode(QFileDialog::Detail);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.setDirectory(folder);

    // The name column takes what the others leave; size, type and date are as wide as the
    // widest text each shows.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    QHeaderView* header = tree != nullptr ? tree->header() : nullptr;
    if (header != nullptr && header->count() > 0) {
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Room for a long name beside a size, a type and a date, each with its margins, next
    // to the list of places; never wider than the screen.
    const QFontMetrics fm(tree != nullptr ? tree->font() : dialog.font());
    const QLocale locale;
    const QStringList samples = {
        QStringLiteral("A picture with a rather long name 2024.jpeg"),
        locale.formattedDataSize(1023 * 1024 + 1000),
        QStringLiteral("Windows BMP image"),
        locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59)), QLocale::ShortFormat),
    };
    const int padding = 4 * fm.horizontalAdvance(QLatin1Char('x'));
    int columns = 0;
    for (const QString& sample : samples) columns += fm.horizontalAdvance(sample) + padding;
    // The list of places as wide as its widest name (Qt remembers a width between runs).
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    const int placesWidth =
        places != nullptr ? places->sizeHintForColumn(0) + 2 * places->frameWidth() + padding : 0;
    int width = std::max(dialog.sizeHint().width(), placesWidth + columns + 8 * fm.height());
    int height = std::max(dialog.sizeHint().height(), 30 * fm.height());
    if (const QScreen* screen = dialog.screen(); screen != nullptr) {
        width = std::min(width, screen->availableGeometry().width());
        height = std::min(height, screen->availableGeometry().height());
    }
    dialog.resize(width, height);
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
        splitter != nullptr && places != nullptr && splitter->count() == 2)
        splitter->setSizes({placesWidth, std::max(width - placesWidth, 0)});
}

void ForgetPendingDialogs() { Source().Forget(); }

}  // namespace gui

using namespace gui;

DialogSource& WindowSystemDialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

void UseDialogSource(DialogSource* source) { ChosenSource = source; }

std::string ShowOpenFileDialog(const std::string& title, const std::string& initial, const std::string& filter) {
    return AskForFile(false, title, initial, filter);
}

std::string ShowSaveFileDialog(const std::string& title, const std::string& initial, const std::string& filter) {
    return AskForFile(true, title, initial, filter);
}

std::int64_t GetChosenFilterIndex() { return L().ChosenFilter; }

bool ShowMessageBox(const std::string& title, const std::string& text) {
    ModalScope modal;
    return Source().AskYesNo(title, text);
}

void ShowNotice(const std::string& title, const std::string& text) {
    ModalScope modal;
    Source().Notify(title, text);
}

bool LaunchExternal(const std::string& address) { return Source().OpenAddress(address); }
