// Order and equality of bulk-data cards, as the renumbering sorts its id tables and merges
// equal materials and properties.
#pragma once

class zlBdfElementAbstract;
class zlBdfField;

// -1, 0 or 1 as the first field (the card id) of a is below, equal to or above that of b.
int zlBdfCompareIds(const zlBdfElementAbstract& a, const zlBdfElementAbstract& b);
// Same kind and value; reals (also in mixed fields) are equal when their single-precision
// difference is below 1e-12.
bool zlBdfFieldsEqual(const zlBdfField& a, const zlBdfField& b);
// Same name and equal fields from the second on: the id is not compared.
bool zlBdfCardsEqual(const zlBdfElementAbstract& a, const zlBdfElementAbstract& b);
// A hash that zlBdfCardsEqual respects: equal cards hash alike, so equal cards are found
// among the few cards of one hash instead of among all.
unsigned long long zlBdfCardHash(const zlBdfElementAbstract& card);
