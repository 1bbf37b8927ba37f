#pragma once

#include "metatags/MetaTagEntry.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QScrollArea;
class QVBoxLayout;

// "META-Tags bearbeiten": one labelled control per selected grid column,
// filled from the top selected row. A control the user did not touch gives
// back its cell's text unchanged.
class TMetaTagsMultiEditDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TMetaTagsMultiEditDlg(QWidget *parent = nullptr);

    // Adds the control of one tag; call in column order.
    void addTag(const TMetaTagEntry &entry, const QString &cell);
    // One value per tag, in the order they were added.
    QStringList values() const;
    // The first control, which has the focus when the dialog opens.
    QWidget *firstControl() const;
    QWidget *control(int k) const;
    int controlCount() const { return int(m_tags.size()); }

    // The date button's clock; tests set a fixed time.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Tag
    {
        TMetaTagEntry entry;
        QString cell;
        QWidget *control = nullptr;
        bool touched = false;
    };
    QString valueOf(const Tag &tag) const;

    QScrollArea *SB;
    QVBoxLayout *m_column;
    QList<Tag> m_tags;
};
