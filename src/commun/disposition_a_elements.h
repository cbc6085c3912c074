#pragma once

#include <QLayout>
#include <QList>

// A layout that owns its items in a list: the bookkeeping that every layout of ours shares, so
// that each says only how it places them.
class DispositionAElements : public QLayout
{
public:
    using QLayout::QLayout;
    ~DispositionAElements() override { qDeleteAll(m_elements); }

    void addItem(QLayoutItem *element) override { m_elements.append(element); }
    QLayoutItem *itemAt(int index) const override { return m_elements.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index < 0 || index >= m_elements.size() ? nullptr : m_elements.takeAt(index);
    }
    int count() const override { return int(m_elements.size()); }

protected:
    const QList<QLayoutItem *> &elements() const { return m_elements; }

private:
    QList<QLayoutItem *> m_elements;
};
