// The scripted dialogs of the test driver: a dialog source that records what the program
// shows and answers from the queues the tests fill.
#include <deque>
#include <string>
#include <vector>

#include "window/gui.h"
#include "support/test_driver.h"

namespace driver {
namespace {

class ScriptedDialogs final : public DialogSource {
public:
    ScriptedDialogs() { UseDialogSource(this); }
    ~ScriptedDialogs() override { UseDialogSource(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    FileChoice ChooseFile(const FileRequest& request) override {
        Shown.push_back(ShownDialog{request.Save ? "save" : "open", request.Title, request.Filter, request.Filters,
                                    request.Folder});
        if (FileAnswers.empty()) return WindowSystemDialogs().ChooseFile(request);
        FileChoice answer = FileAnswers.front();
        FileAnswers.pop_front();
        return answer;
    }

    bool AskYesNo(const std::string& title, const std::string& text) override {
        Shown.push_back(ShownDialog{"question", title, text, {}, {}});
        if (BoxAnswers.empty()) return WindowSystemDialogs().AskYesNo(title, text);
        const bool yes = BoxAnswers.front();
        BoxAnswers.pop_front();
        return yes;
    }

    void Notify(const std::string& title, const std::string& text) override {
        Shown.push_back(ShownDialog{"notice", title, text, {}, {}});
        WindowSystemDialogs().Notify(title, text);
    }

    bool OpenAddress(const std::string& address) override {
        Launched.push_back(address);
        return !LaunchesFail;
    }

    void Forget() override {
        FileAnswers.clear();
        BoxAnswers.clear();
        LaunchesFail = false;
    }

    std::deque<FileChoice> FileAnswers;
    std::deque<bool> BoxAnswers;
    std::vector<ShownDialog> Shown;
    std::vector<std::string> Launched;
    bool LaunchesFail = false;  // the stand-in for a system without a browser
};

// In place from the program's start: the test program links this file exactly when it uses
// the functions below.
ScriptedDialogs Script;

}  // namespace

void AnswerNextFileDialog(const std::string& path, std::int64_t filterIndex) {
    Script.FileAnswers.push_back(FileChoice{path, filterIndex, {}});
}

void AnswerNextMessageBox(bool yes) { Script.BoxAnswers.push_back(yes); }

const std::vector<ShownDialog>& ShownDialogs() { return Script.Shown; }
void ClearShownDialogs() { Script.Shown.clear(); }
const std::vector<std::string>& LaunchedAddresses() { return Script.Launched; }
void MakeLaunchesFail(bool fail) { Script.LaunchesFail = fail; }

}  // namespace driver
