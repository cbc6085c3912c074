#pragma once

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <vector>

// Counts the paint events a widget receives.
class CompteurPeintures : public QObject
{
public:
    explicit CompteurPeintures(QWidget *cible) { cible->installEventFilter(this); }
    int nombre = 0;

protected:
    bool eventFilter(QObject *, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Paint)
            ++nombre;
        // False lets the event go on, so the widget still paints.
        return false;
    }
};

// Returns once none of the widgets has been painted for 200 ms (5 s at the most): a loaded machine
// may still deliver a newly shown window's late exposes (seen under Wine), which a count must not take.
inline void attendreSansPeinture(std::initializer_list<QWidget *> widgets)
{
    for (int essai = 0; essai < 25; ++essai) {
        std::vector<std::unique_ptr<CompteurPeintures>> compteurs;
        for (QWidget *widget : widgets)
            compteurs.push_back(std::make_unique<CompteurPeintures>(widget));
        QTest::qWait(200);
        bool calme = true;
        for (const auto &compteur : compteurs)
            calme = calme && compteur->nombre == 0;
        if (calme)
            return;
    }
}
