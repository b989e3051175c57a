#pragma once
// Helpers of the shell's widget tests: the program's skin and a language switch.

#include "SkinPaths.h"
#include "Translations.h"

#include <QApplication>
#include <QImage>
#include <QTranslator>
#include <QWidget>

#include <memory>

// The skin beside the program, once per process.
inline void useProgramSkin()
{
    static bool done = false;
    if (!done) {
        done = true;
        initSkinPaths();
    }
}

// Installs a language's translation for the object's life (index 0: English).
class ScopedLanguage
{
public:
    explicit ScopedLanguage(int index)
    {
        if (index != 0 && loadTranslationFile(m_translator, index)) {
            QCoreApplication::installTranslator(&m_translator);
            m_installed = true;
            deliver();
        }
    }
    ~ScopedLanguage()
    {
        if (m_installed) {
            QCoreApplication::removeTranslator(&m_translator);
            deliver();
        }
    }
    bool installed() const { return m_installed; }

private:
    // The windows hear of the change through posted events.
    static void deliver() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange); }

    QTranslator m_translator;
    bool m_installed = false;
};

// True when the picture holds a pixel of the colour (exactly).
inline bool hasColour(const QImage& image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xffffff) == (colour & 0xffffff)) {
                return true;
            }
        }
    }
    return false;
}
