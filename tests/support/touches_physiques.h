#pragma once

// Key presses as the window system delivers them: to the focused widget, with the physical key's
// native code, which QTest::keyClick never sets.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace clavier {

// The main row's keys 1 to 9 and 0 (indexed by their digit), the numeric pad's 5, the letter A,
// Return, the pad's Enter and Backspace, as the platform numbers them (XKB key codes, Windows
// set-1 scan codes).
#ifdef Q_OS_WIN
inline constexpr quint32 codeRangee[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
inline constexpr quint32 codePave5 = 0x4C;
inline constexpr quint32 codeLettreA = 0x1E;
inline constexpr quint32 codeEntree = 0x1C;
inline constexpr quint32 codeEntreePave = 0x11C;
inline constexpr quint32 codeRetourArriere = 0x0E;
#else
inline constexpr quint32 codeRangee[10] = {19, 10, 11, 12, 13, 14, 15, 16, 17, 18};
inline constexpr quint32 codePave5 = 84;
inline constexpr quint32 codeLettreA = 38;
inline constexpr quint32 codeEntree = 36;
inline constexpr quint32 codeEntreePave = 104;
inline constexpr quint32 codeRetourArriere = 22;
#endif

// One press and release of a key, sent to whatever has the focus (the press may move it).
inline void taper(int cle, Qt::KeyboardModifiers modificateurs, quint32 codeNatif, const QString &texte,
                  bool repetee = false)
{
    QWidget *cible = QApplication::focusWidget();
    QVERIFY2(cible, "no control has the focus");
    QKeyEvent appui(QEvent::KeyPress, cle, modificateurs, codeNatif, 0, 0, texte, repetee);
    QApplication::sendEvent(cible, &appui);
    QWidget *apres = QApplication::focusWidget();
    QKeyEvent relache(QEvent::KeyRelease, cle, modificateurs, codeNatif, 0, 0, texte, repetee);
    QApplication::sendEvent(apres ? apres : cible, &relache);
}

// The characters a French AZERTY main row gives without Shift, for 0 to 9.
inline const QString azerty = QStringLiteral("à&é\"'(-è_ç");
inline constexpr Qt::Key clesAzerty[10] = {Qt::Key_Agrave, Qt::Key_Ampersand, Qt::Key_Eacute, Qt::Key_QuoteDbl,
                                           Qt::Key_Apostrophe, Qt::Key_ParenLeft, Qt::Key_Minus, Qt::Key_Egrave,
                                           Qt::Key_Underscore, Qt::Key_Ccedilla};

// The digits typed on a French AZERTY main row without Shift, as a user types a code there.
inline void taperSurAzerty(const QString &chiffres)
{
    for (const QChar c : chiffres) {
        const int chiffre = c.digitValue();
        QVERIFY2(chiffre >= 0, "digits only");
        taper(clesAzerty[chiffre], Qt::NoModifier, codeRangee[chiffre], azerty.at(chiffre));
    }
}

inline void entree() { taper(Qt::Key_Return, Qt::NoModifier, codeEntree, QStringLiteral("\r")); }
inline void retourArriere() { taper(Qt::Key_Backspace, Qt::NoModifier, codeRetourArriere, QStringLiteral("\b")); }

} // namespace clavier
