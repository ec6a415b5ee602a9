// Program entry: one instance per program file, the two windows, the message loop.
#include "app/Desktop.h"
#include "app/Fonts.h"
#include "app/InstanceGuard.h"
#include "app/MarlwickApplication.h"
#include "app/TForm1.h"
#include "logger/TForm2.h"

#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    MarlwickApplication application(argc, argv);

    // A second start of the same program file raises the first and ends at once, before
    // any window or file is touched.
    InstanceGuard guard(QCoreApplication::applicationFilePath());
    if (!guard.acquire())
        return 1;

    try {
        installFontSubstitutions();
        SystemDesktop desktop;
        TForm1 form1(desktop);
        guard.setWindow(&form1);
        form1.FormCreate();
        TForm2 form2(form1);
        form1.setReferenceList(&form2);
        form1.show();
        application.exec();
    } catch (const std::exception& e) {
        MarlwickApplication::showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MarlwickApplication::showError(QString());
    }
    return 0;
}
