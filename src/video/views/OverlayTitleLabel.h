#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// The demo video's title in the headline font: plain text, at most two lines, the second elided when the
// title needs more.
class OverlayTitleLabel : public QWidget {
public:
    OverlayTitleLabel(const QString &text, QWidget *parent);

    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int lineHeight() const;
    // The text broken into at most two lines for the width.
    QStringList lines(int width) const;

    QString m_text;
};
