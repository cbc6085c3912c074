#pragma once

// What a screen reader is given of one progress ring through a wait: its accessible name when
// it takes the focus, whether its notification appeared, its name each time it goes away.

#include "commun/anneau_progression.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <chrono>

class EcouteAnneau : public QObject
{
public:
    explicit EcouteAnneau(AnneauDeProgression *anneau) : m_anneau(anneau)
    {
        anneau->installEventFilter(this);
        if (QWidget *annonce = anneau->findChild<QWidget *>(QStringLiteral("annonce")))
            annonce->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *nouveau) {
            if (nouveau && nouveau == m_anneau) {
                focalise = true;
                nomsAuFocus.append(nom());
            }
        });
    }

    QString nom() const
    {
        return m_anneau ? QAccessible::queryAccessibleInterface(m_anneau)->text(QAccessible::Name) : QString();
    }

    bool focalise = false;
    QStringList nomsAuFocus;
    bool annonceMontree = false;
    QStringList nomsEnPartant;

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Show && objet != m_anneau)
            annonceMontree = true;
        // Before the ring's own handling, which clears the name.
        if (evenement->type() == QEvent::Hide && objet == m_anneau)
            nomsEnPartant.append(nom());
        return false;
    }

private:
    QPointer<AnneauDeProgression> m_anneau;
};

// The two waits a focused ring is tested with: a quick answer (the threshold lengthened so that the
// answer surely comes first) and one past the threshold, within the test client's 1.5-second limit.
inline void lignesDesDelaisDAnnonce()
{
    QTest::addColumn<int>("delaiDuSite");
    QTest::addColumn<int>("seuil");
    QTest::addColumn<bool>("dit");
    QTest::newRow("réponse avant le seuil") << 50 << 10000 << false;
    QTest::newRow("réponse après le seuil") << 800 << int(AnneauDeProgression::delaiAvantAnnonce.count()) << true;
}

// The rings' announcement threshold for one test, put back when it ends.
class SeuilDAnnonce
{
public:
    explicit SeuilDAnnonce(int millisecondes)
    {
        AnneauDeProgression::definirDelaiAvantAnnonce(std::chrono::milliseconds(millisecondes));
    }
    ~SeuilDAnnonce() { AnneauDeProgression::definirDelaiAvantAnnonce(AnneauDeProgression::delaiAvantAnnonce); }
    SeuilDAnnonce(const SeuilDAnnonce &) = delete;
    SeuilDAnnonce &operator=(const SeuilDAnnonce &) = delete;
};
