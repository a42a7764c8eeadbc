#pragma once

#include <QStringList>

#include "ui/kit/file_chooser.h"

// A file chooser that answers every question with the paths it was given
// (an empty answer is a cancelled dialog) and remembers what it was asked.
// A save answer still gets the filter's suffix from `FileChooser`.
// Installed for its lifetime.
class AnsweringFileChooser : public FileChooser {
public:
    explicit AnsweringFileChooser(QStringList answer) : answer_(std::move(answer)) {
        previous_ = FileChooser::install(this);
    }
    ~AnsweringFileChooser() override { FileChooser::install(previous_); }

    int asked = 0;
    QString lastCaption;
    QString lastFilter;

protected:
    QString askOpenFileName(QWidget*, const QString& caption, const QString&, const QString& filter,
                            QString*, QFileDialog::Options) override {
        return record(caption, filter).value(0);
    }
    QStringList askOpenFileNames(QWidget*, const QString& caption, const QString&,
                                 const QString& filter, QString*, QFileDialog::Options) override {
        return record(caption, filter);
    }
    QString askSaveFileName(QWidget*, const QString& caption, const QString&, const QString& filter,
                            QString*, QFileDialog::Options) override {
        return record(caption, filter).value(0);
    }
    QString askDirectory(QWidget*, const QString& caption, const QString&,
                         QFileDialog::Options) override {
        return record(caption, QString()).value(0);
    }

private:
    QStringList record(const QString& caption, const QString& filter) {
        ++asked;
        lastCaption = caption;
        lastFilter = filter;
        return answer_;
    }

    QStringList answer_;
    FileChooser* previous_ = nullptr;
};
