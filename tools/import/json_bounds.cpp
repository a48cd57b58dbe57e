/*
 * Scans the raw bytes once, telling only strings from punctuation, and passes the text to Qt's
 * parser, which alone judges syntax, if both counts stay within bounds.
 */
#include "json_bounds.h"

#include <QJsonParseError>

std::string ParseBoundedJson(const QByteArray& bytes, const JsonBounds& bounds,
                             QJsonDocument& doc) {
  // A refusal during the count leaves doc null, not holding the caller's earlier document.
  doc = QJsonDocument();
  // Outside strings every value but the first follows a ',' or ':' or opens a
  // container; the count errs only upwards.
  long containers = 0, values = 1;
  bool inString = false, escaped = false;
  for (const char c : bytes) {
    if (inString) {
      // The byte after a backslash is skipped, so \" does not end the string.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        ++containers;
        // {"a":[1,2]} ends at 2 containers and 5 values; an empty [] counts 2 values, one too
        // many.
        ++values;
        break;
      case ',':
      case ':':
        ++values;
        break;
      default:
        break;
    }
    // Tested per byte, so an oversized text stops early; a count equal to its bound passes.
    if (containers > bounds.containers)
      return "holds more than " + std::to_string(bounds.containers) +
             " arrays and objects, more than a ticket set has";
    if (values > bounds.values)
      return "holds more than " + std::to_string(bounds.values) +
             " values, more than a ticket set has";
  }
  QJsonParseError parse{};
  doc = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError) {
    doc = QJsonDocument();
    return "not valid JSON at byte " + std::to_string(parse.offset) + ": " +
           parse.errorString().toStdString();
  }
  return "";
}
