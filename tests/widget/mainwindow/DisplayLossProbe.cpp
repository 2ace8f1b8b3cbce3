// Kestro's own life (RunProgram) with an operator script, for the test that takes the
// display away under a working Kestro:
//
//   kestro_display_probe --program-dir DIR --tablets N [Kestro's options]
//
// It logs in, waits until the N tablets of its adb server have their tiles, ticks them
// all, starts the recycle batch and prints "batch running" once steps execute.
#include "ui/DeviceTileView.h"
#include "ui/FormLogin.h"
#include "ui/FormMain.h"
#include "foundation/widgets/MessageBox.h"
#include "ModalAnswer.h"
#include "foundation/widgets/ModalScript.h"
#include "app/ProgramRun.h"
#include "tasks/TaskList.h"

#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    TProgramRun run;
    int tablets = 1;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--program-dir") == 0 && i + 1 < argc)
            run.ProgramDir = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--tablets") == 0 && i + 1 < argc)
            tablets = std::atoi(argv[++i]);
        else
            args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    int count = int(args.size()) - 1;

    // Kept to the process's end: the display is taken away while they are in use.
    static std::unique_ptr<TModalScript> script;
    static std::unique_ptr<TModalAnswer<TFormLogin>> login;
    run.OnShown = [tablets](TFormMain& form) {
        script = std::make_unique<TModalScript>();
        script->AnswerMessage(idYes);  // "recycle the files of these tablets?"
        login = std::make_unique<TModalAnswer<TFormLogin>>([](TFormLogin* dialog) { dialog->ActionLoginExecute(); });
        auto* step = new QTimer(&form);
        auto started = std::make_shared<bool>(false);
        QObject::connect(step, &QTimer::timeout, &form, [&form, step, tablets, started] {
            if (!form.IsLoggedIn() || !form.findChild<TDeviceTileView*>(QStringLiteral("deviceView"))->model()
                || form.findChild<TDeviceTileView*>(QStringLiteral("deviceView"))->model()->rowCount() < tablets)
                return;
            if (!*started) {
                *started = true;
                form.ActionSelectAllExecute();
                form.ActionDeleteFileExecute();
                return;
            }
            if (g_TaskList.ExecutingCount() > 0) {
                step->stop();
                std::printf("batch running\n");
                std::fflush(stdout);
            }
        });
        step->start(100);
    };
    return RunProgram(count, args.data(), run);
}
