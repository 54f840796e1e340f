#pragma once

#include <QLocale>
#include <QString>

#include <memory>

// Tests whether a text contains a pattern, ignoring case and diacritics ("resume" is found in
// "Résumé", "strasse" in "Straße"). One searcher is reused for every test, so that a pattern can be
// looked up in many texts quickly. Main thread only; not copyable.
class LocalizedContainment {
public:
    explicit LocalizedContainment(const QLocale &locale = QLocale());
    ~LocalizedContainment();
    LocalizedContainment(const LocalizedContainment &) = delete;
    LocalizedContainment &operator=(const LocalizedContainment &) = delete;

    // True when `text` contains `pattern`. An empty pattern is contained in every text; an empty
    // text contains only the empty pattern.
    bool contains(const QString &text, const QString &pattern);

private:
    void open();

    struct Searcher;
    std::unique_ptr<Searcher> m_searcher;
    QLocale m_locale;
    bool m_opened = false;
};
