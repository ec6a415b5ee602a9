#include "app/Fonts.h"

#include <QFont>
#include <QStringList>

#ifdef MARLWICK_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

const QStringList kGothic{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                          QStringLiteral("Noto Sans CJK JP")};
const QStringList kMincho{QStringLiteral("IPAMincho"), QStringLiteral("IPAPMincho"),
                          QStringLiteral("Noto Serif CJK JP")};

#ifdef MARLWICK_FONTCONFIG
// The fields and lists show the Mincho face at 12 pixels. Smoothed, its thin strokes blur
// and "." reads as ","; drawn crisp on the pixel grid (as the Windows face's own bitmaps are
// at that size) the point is a square dot and the comma has its tail.
void renderSmallMinchoCrisp()
{
    QByteArray rules = "<?xml version=\"1.0\"?><fontconfig>";
    for (const QString& family : kMincho) {
        rules +=
            "<match target=\"font\"><test name=\"family\"><string>" + family.toUtf8()
            + "</string></test><test name=\"pixelsize\" compare=\"less_eq\"><double>13</double>"
              "</test><edit name=\"antialias\" mode=\"assign\"><bool>false</bool></edit>"
              "<edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>"
              "<edit name=\"hintstyle\" mode=\"assign\"><const>hintfull</const></edit></match>";
    }
    rules += "</fontconfig>";
    if (FcConfig* config = FcConfigGetCurrent())
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.constData()),
                                       FcFalse);
}
#endif

} // namespace

void installFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Pゴシック"), kGothic);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), kGothic);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), kMincho);
#ifdef MARLWICK_FONTCONFIG
    renderSmallMinchoCrisp();
#endif
}
