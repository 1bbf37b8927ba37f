#pragma once

#include <QWidget>

class QLabel;
class QToolBar;
class QToolButton;
class TEngineCategoryTree;
class TEngineListItem;
class TEngineListView;
class TEnginesClass;
struct TEngineEntry;

// The page "Manuelle Eintragung": the engines served by hand with the date
// of their last manual submission, filtered by a category tree.
class TManualEnginesPage : public QWidget
{
    Q_OBJECT

public:
    explicit TManualEnginesPage(TEnginesClass &engines, QWidget *parent = nullptr);

    TEngineCategoryTree *tree() const { return m_tree; }
    TEngineListView *list() const { return m_list; }
    QLabel *infoLabel() const { return m_info; }
    QToolButton *button(const char *name) const;

    // FillManualList / FillManualListTop for a tree filter value.
    void fill(int filter);
    void refresh();
    void updateInfoLabel();
    // The "Letzte Eintragung" column of every line shows text.
    void setStateText(const QString &text);
    TEngineEntry *selectedEngine() const;

    // "Änderungsdatum" for line's engine.
    void editLastSubmission(TEngineListItem *line);
    void showProperties();
    // "Im Standard-Browser öffnen": the selected engine's page URL, web addresses only.
    bool openInStandardBrowser();

Q_SIGNALS:
    void changed();
    // The companion browser is asked for the selected engine (double click,
    // VelnavBtn, the pop-up menu).
    void browserRequested(TEngineEntry *engine);
    // The manual entry toolbar is asked for (HandMadeFormBtn, after the standard browser opened).
    void entryToolbarRequested();

private:
    void updateButtons();

    TEnginesClass &m_engines;
    TEngineCategoryTree *m_tree;
    TEngineListView *m_list;
    QLabel *m_info;
    QToolBar *m_toolBar;
};
