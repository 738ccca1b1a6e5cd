// Typed data fields of a bulk-data card: integer, real, character and mixed fields, each
// carrying its blank value until the record gives one, and each with its text form.
#pragma once

#include <QString>

#include <cstdint>

// Base of the four field classes. Code that walks a card's field list dispatches on kind, and
// so do the setters and the text form: a field carries no table of virtual functions, for a
// deck holds millions of them. Fields are value objects owned by their card and never deleted
// through this base.
class zlBdfField
{
  public:
    enum Kind { KindInt = 1, KindFloat = 2, KindString = 3, KindUnion = 4 };

    // Setters that a kind does not take do nothing, so any value may go to any field.
    void setText(const QString& text);
    void setFloat(float value);
    void setInt(int value);
    QString toText() const;

    int kind;

  protected:
    explicit zlBdfField(int k) : kind(k) {}
    zlBdfField(const zlBdfField&) = default;
    zlBdfField& operator=(const zlBdfField&) = default;
    ~zlBdfField() = default;
};

class zlBdfFieldInt : public zlBdfField
{
  public:
    zlBdfFieldInt() : zlBdfField(KindInt) {}
    void setInt(int v) { value = v; }
    // Decimal; the empty text for the blank value.
    QString toText() const;

    int32_t value = 0;
};

class zlBdfFieldFloat : public zlBdfField
{
  public:
    zlBdfFieldFloat() : zlBdfField(KindFloat) {}
    void setFloat(float v) { value = v; }
    // "%g" with a "." appended when neither "." nor "e" shows; the empty text for the blank value.
    QString toText() const;

    float value = 0.0f;
};

class zlBdfFieldString : public zlBdfField
{
  public:
    zlBdfFieldString() : zlBdfField(KindString) {}
    void setText(const QString& t) { text = t; }
    QString toText() const { return text; }

    QString text;
};

// Holds an integer, a real or a keyword index in one 32-bit slot read by value kind.
// setInt and setFloat write the slot only: callers set the value kind first.
class zlBdfFieldUnion : public zlBdfField
{
  public:
    enum ValueKind { ValueInt = 1, ValueFloat = 2, ValueKeyword = 3 };

    zlBdfFieldUnion() : zlBdfField(KindUnion) {}
    void setFloat(float v);
    void setInt(int v) { slot = v; }
    void setKeyword(int index) { slot = index; }
    void setValueKind(int k) { valueKind = k; }
    // By value kind, without a blank test for integers and reals; keyword index 0 is empty.
    QString toText() const;

    int intValue() const { return slot; }
    int keyword() const { return slot; }
    float floatValue() const;
    bool holdsInt() const { return valueKind == ValueInt; }
    bool holdsFloat() const { return valueKind == ValueFloat; }
    bool holdsKeyword() const { return valueKind == ValueKeyword; }

    int32_t valueKind = ValueKeyword;
    int32_t slot = 0;
};

// The real text form shared by real fields and mixed fields holding a real.
QString zlBdfRealText(float value);
// The same text as 8-bit characters into buffer (32 bytes at least); its length, for every
// value.
int zlBdfRealChars(float value, char* buffer);
