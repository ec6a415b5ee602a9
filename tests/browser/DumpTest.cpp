// The diagnostic dump, in a test program started with the switch in mixed case: both page
// texts beside the program, the earlier pair kept as backups, the password masked.
#include "tests/browser/BrowserFixture.h"
#include "text/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

QByteArray fileBytes(const QString& name)
{
    QFile file(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ansi(const QString& s)
{
    const std::string bytes = text::toAnsi(s.toStdU16String());
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

using Dump = BrowserFixture;

TEST_F(Dump, WritesBothStagesWithBackupsAndMaskedPassword)
{
    ASSERT_TRUE(QCoreApplication::arguments().contains(QStringLiteral("/TextOut")));
    const QDir folder(QCoreApplication::applicationDirPath());
    for (const QString& name : folder.entryList({QStringLiteral("MarlwickDbg_*")}))
        QFile::remove(folder.filePath(name));

    form->entryPanel().edt_Password->setText(QStringLiteral("pw12"));
    form->entryPanel().Button1->click();
    ASSERT_TRUE(
        waitForPage(QStringLiteral("document.querySelector('[name=txt_Password]').value=='pw12'")));
    const QByteArray stage1 = fileBytes(QStringLiteral("MarlwickDbg_1.txt"));
    const QByteArray stage2 = fileBytes(QStringLiteral("MarlwickDbg_2.txt"));
    EXPECT_TRUE(stage1.contains(ansi(QStringLiteral("レポートの書き込み"))));
    EXPECT_TRUE(stage1.contains("value=\"\" name=txt_Password"));
    EXPECT_TRUE(stage2.contains("value=\"****\" name=txt_Password"));
    EXPECT_FALSE(stage2.contains("pw12"));
    EXPECT_FALSE(folder.exists(QStringLiteral("MarlwickDbg_1.bak")));

    form->sitePane().CppWebBrowser1->Navigate2(site->base() + QStringLiteral("/onair.aspx"));
    ASSERT_TRUE(waitFor([&] {
        return fileBytes(QStringLiteral("MarlwickDbg_2.txt"))
            .contains(ansi(QStringLiteral("最新オンエアー情報")));
    }));
    EXPECT_EQ(fileBytes(QStringLiteral("MarlwickDbg_1.bak")), stage1);
    EXPECT_EQ(fileBytes(QStringLiteral("MarlwickDbg_2.bak")), stage2);
    // A page that is not rewritten gives the same text in both stages.
    EXPECT_EQ(fileBytes(QStringLiteral("MarlwickDbg_1.txt")),
              fileBytes(QStringLiteral("MarlwickDbg_2.txt")));
}
