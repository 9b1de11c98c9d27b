#pragma once
// The product's window: a coloured shield with the overall state, then protection, definitions
// and the last scan, read again from the status source every few seconds.

#include <QGridLayout>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "ProductStatus.h"
#include "StatusViewModel.h"

namespace zavro::tqamui {

class ShieldBadge;

class StatusWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 3000;

    // language: a LANGID (1031, 1033, 1040, 1046), chosen as the setup program chooses its own.
    explicit StatusWindow(StatusSource& source, uint16_t language, int refreshMs = kRefreshMs,
                          QWidget* parent = nullptr);

    // What is shown now (for tests and for the accessibility tree).
    QString headline() const { return m_headline->text(); }
    QString protection() const { return m_protection->text(); }
    QString definitions() const { return m_definitions->text(); }
    QString lastScan() const { return m_lastScan->text(); }
    QString detail() const { return m_detail->text(); }
    QString product() const { return m_product->text(); }
    // The names of the rows, top to bottom.
    QStringList rowNames() const;
    StatusLevel level() const { return m_level; }

public slots:
    void Refresh();

private:
    QLabel* AddRow(QGridLayout* grid, int row, const QString& name);
    void Show(const StatusView& view);

    StatusSource& m_source;
    const uint16_t m_language;
    QTimer m_timer;
    StatusLevel m_level = StatusLevel::ServiceMissing;
    ShieldBadge* m_badge = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_protection = nullptr;
    QLabel* m_definitions = nullptr;
    QLabel* m_lastScan = nullptr;
    QLabel* m_product = nullptr;
    QLabel* m_updated = nullptr;
    QList<QLabel*> m_rowNames;
};

}  // namespace zavro::tqamui
