// JSON of the set read within bounds: the values of a file are counted before
// any document is built, so a file of nested empty arrays or objects (a few
// bytes each, hundreds as a document) is refused instead of taking gigabytes.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <string>

struct JsonBounds {
  long containers;  // arrays and objects
  long values;      // every value and name
};

// A whole set has 800 questions of some ten values each, seven of them arrays
// or objects; the bounds leave room several times over and keep a document
// within some tens of MiB.
constexpr JsonBounds SetJsonBounds{20000, 400000};

// Parses bytes into doc. "" when it is done, else what is wrong ("not valid
// JSON at byte 12: ...", "holds more than 20000 arrays and objects ...").
std::string ParseBoundedJson(const QByteArray& bytes, const JsonBounds& bounds, QJsonDocument& doc);
