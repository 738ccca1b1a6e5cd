// Builds a parsed bulk-data card from its field texts (text 0 is the card name).
#pragma once

#include "fem/bdf_card.h"

#include <gtest/gtest.h>

#include <memory>

inline std::unique_ptr<zlBdfElementAbstract> zlTestCard(const QStringList& texts)
{
    std::unique_ptr<zlBdfElementAbstract> card = zlBdfCreateCard(texts.at(0));
    EXPECT_TRUE(card && card->parseFields(texts)) << texts.join(',').toStdString();
    return card;
}
