#pragma once

#include <QList>
#include <QString>

#include "ui/kit/custom_widget.h"

class FlowLayout;
class QButtonGroup;
class QGridLayout;
class QJsonObject;
class QLabel;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QVBoxLayout;

// The description of a work: a text editor with a counter of the characters
// left. Any length is accepted here; the dialog enforces the limit.
class UIEditor : public CustomWidget {
    Q_OBJECT
public:
    explicit UIEditor(QWidget* parent = nullptr);

    QString text() const;
    QTextEdit* textEdit() const { return edit_; }
    QLabel* counter() const { return counter_; }

private:
    QTextEdit* edit_;
    QLabel* counter_;
};

// A form section: a head the painter clicks to open or fold the body. Only
// one box of the process is open, and only one highlighted, at a time.
class UIFoldableBox : public CustomWidget {
    Q_OBJECT
public:
    UIFoldableBox(bool headOnly, QWidget* parent = nullptr);
    ~UIFoldableBox() override;

    void setHeadLayout(QLayout* layout);
    void setBodyLayout(QLayout* layout);
    void setOpened(bool opened);
    void setActive(bool active);

    bool isOpened() const { return opened_; }
    bool isActive() const { return active_; }
    CustomWidget* head() const { return head_; }
    CustomWidget* body() const { return body_; }

Q_SIGNALS:
    void changed(bool opened);

private:
    CustomWidget* head_;
    CustomWidget* body_ = nullptr;
    bool opened_ = false;
    bool active_ = false;
};

// A flowing row of removable tags, each with an id and a name.
class UITags : public CustomWidget {
    Q_OBJECT
public:
    explicit UITags(QWidget* parent = nullptr);

    void addTag(int id, const QString& name);
    void removeTag(int id);
    QList<int> ids() const;
    // The tag widgets in order (their close buttons are named "close").
    const QList<CustomWidget*>& tags() const { return tags_; }

Q_SIGNALS:
    void tagClosed(int id);

private:
    FlowLayout* flow_;
    QList<CustomWidget*> tags_;
};

// One category row: a bar lit while the row is the one under the pointer (one
// row of the process at a time), a radio button and the category's name.
class UICheckButton : public CustomWidget {
    Q_OBJECT
public:
    UICheckButton(const QString& text, const QString& description, QWidget* parent = nullptr);
    ~UICheckButton() override;

    bool isChecked() const;
    // Emits nothing.
    void setChecked(bool checked);
    void setHighlighted(bool on);
    bool isHighlighted() const;
    QString description() const { return description_; }
    QRadioButton* radio() const { return radio_; }

Q_SIGNALS:
    void switched(QString description);
    void checked(bool checked, UICheckButton* button);

protected:
    void enterEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString description_;
    QPushButton* bar_;
    QRadioButton* radio_;
};

// The painter's albums in two columns; a click toggles an album.
class UIAlbums : public CustomWidget {
    Q_OBJECT
public:
    explicit UIAlbums(QWidget* parent = nullptr);

    void addAlbum(int id, const QString& name, const QString& cover);
    // Emits nothing; an unknown id changes nothing.
    void setChecked(int id, bool checked);
    QString nameOf(int id) const;
    bool isChecked(int id) const;
    const QList<CustomWidget*>& items() const { return items_; }
    QGridLayout* grid() const { return grid_; }
    // The empty cell beside a lone album (null otherwise).
    CustomWidget* placeholder() const { return placeholder_; }

Q_SIGNALS:
    void albumChecked(bool checked, int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyStyle(CustomWidget* item);

    QGridLayout* grid_;
    QList<CustomWidget*> items_;
    CustomWidget* placeholder_ = nullptr;
};

// Who may see the work.
class UIVisibleOptions : public CustomWidget {
    Q_OBJECT
public:
    explicit UIVisibleOptions(QWidget* parent = nullptr);

    void selectFirst();
    QList<QRadioButton*> buttons() const { return buttons_; }

Q_SIGNALS:
    void changed(int id, QString text);

private:
    QList<QRadioButton*> buttons_;
};

// The recommendation zones the service offers, with their difficulty in stars.
class UIRecoOptions : public CustomWidget {
    Q_OBJECT
public:
    explicit UIRecoOptions(QWidget* parent = nullptr);

    int selectedId() const { return selectedId_; }
    QString selectedText() const { return selectedText_; }
    QList<QRadioButton*> rows() const { return rows_; }
    // The reply of the zone request (also for tests).
    void onTypesReply(const QJsonObject& reply);

Q_SIGNALS:
    void changed(int id, QString text);

private:
    void addRow(int id, const QString& name, double difficulty);

    QVBoxLayout* layout_;
    QButtonGroup* group_;
    QList<QRadioButton*> rows_;
    int selectedId_ = 0;
    QString selectedText_;
};

// Previous and next page, or the note that there is nothing more.
class UIPager : public CustomWidget {
    Q_OBJECT
public:
    explicit UIPager(QWidget* parent = nullptr);

    void setState(bool hasPrev, bool hasNext);
    QPushButton* prevButton() const { return prev_; }
    QPushButton* nextButton() const { return next_; }
    QLabel* endLabel() const { return end_; }

Q_SIGNALS:
    void prev();
    void next();

private:
    QPushButton* prev_;
    QPushButton* next_;
    QLabel* end_;
};
