// Connectors of the finite-element model: filling from their cards.
#include "card_builder.h"
#include "fem/bdf_list_cards.h"
#include "fem/fem_connector.h"
#include "qt_print.h"

#include <gtest/gtest.h>

namespace
{

// Each pair prints as grid/component, so grid 10 with component 123 becomes 10/123, and pairs are
// joined by single blanks. An empty list gives an empty string, which is why an RBE1 without
// dependents is expected to end in "dep " with a trailing blank.
QString pairs(const std::vector<zlFemGridComponent>& list)
{
    QStringList parts;
    for (const zlFemGridComponent& p : list)
        parts << QString("%1/%2").arg(p.grid).arg(p.component);
    return parts.join(' ');
}

// The stored fields of a connector as one line.
QString summary(const zlFemConnector& c)
{
    // The casts below find the concrete class, and each branch adds its part in a fixed order. A
    // connector class without a branch prints only its id, so a new class needs one here before a
    // row can check its fields.
    QString s = QString("id %1:").arg(c.id);
    if (auto* r1 = dynamic_cast<const zlFemConnectorRBE1*>(&c))
        s += " in " + pairs(r1->independent) + " dep " + pairs(r1->dependent);
    if (auto* r2 = dynamic_cast<const zlFemConnectorRBE2*>(&c)) {
        QStringList grids;
        for (int g : r2->dependentGrids)
            grids << QString::number(g);
        // The single independent pair is wrapped in a list so that pairs() can format it. The
        // dependents print as bare numbers because dependentGrids holds no component.
        s += " in " + pairs({r2->independent}) + " dep " + grids.join(' ');
    }
    if (auto* r3 = dynamic_cast<const zlFemConnectorRBE3*>(&c)) {
        s += " ref " + pairs({r3->reference});
        for (const zlFemWeightGroup& g : r3->weightGroups) {
            QStringList grids;
            for (int x : g.grids)
                grids << QString::number(x);
            // Weight and component precede the grids they apply to: weight 1.0 on component 123
            // for grids 1 and 2 prints as [1 123: 1 2].
            s += QString(" [%1 %2: %3]").arg(g.weight).arg(g.component).arg(grids.join(' '));
        }
        s += " dep " + pairs(r3->dependent);
    }
    if (auto* mpc = dynamic_cast<const zlFemConnectorMPC*>(&c)) {
        QStringList a;
        for (float x : mpc->coefficients)
            a << QString::number(x);
        // Terms and coefficients are separate lists matched by position, so both are printed in
        // full. The card ending in "1", "3", "1.", "2" gives terms 1/3 2/0 and a 1 0: the second
        // term's absent component and coefficient become 0.
        s += " terms " + pairs(mpc->terms) + " a " + a.join(' ');
    }
    return s;
}

} // namespace

TEST(FemConnector, Fills)
{
    struct Case {
        QStringList card;
        bool accepted;
        const char* stored;
    };
    // Entry 0 is the card name, and UM starts the dependent pairs of an RBE1. Blank entries at a
    // line change add no pair or term: in the RBE1 row with id 2, the two blanks after 3/3 are
    // skipped and 4/4 follows directly.
    const Case cases[] = {
        {{"RBE2", "5", "10", "123", "11", "12"}, true, "id 5: in 10/123 dep 11 12"},
        {{"RBE2", "5", "10", "123", "11", "12", "1.-5"}, true, "id 5: in 10/123 dep 11 12"},
        {{"RBE2", "5", "10", "123", "1.-5"}, false, ""}, // three entries once ALPHA is left out
        {{"RBE2", "5", "10", "1a", "11", "12"}, false, ""},
        {{"RBE2", "5", "10", "", "11", "12"}, true, "id 5: in 10/0 dep 11 12"},
        {{"RBE2", "0", "10", "123", "11", "12"}, false, ""},
        {{"RBE1", "1", "10", "123", "11", "456", "", "", "", "UM", "20", "123", "21", "456", "1.-4"},
         true,
         "id 1: in 10/123 11/456 dep 20/123 21/456"},
        {{"RBE1", "2", "1", "1",  "2", "2",   "3", "3",   "",  "",    "4", "4", "",  "",
          "",     "",  "",  "UM", "5", "123", "6", "123", "7", "123", "",  "",  "8", "123"},
         true,
         "id 2: in 1/1 2/2 3/3 4/4 dep 5/123 6/123 7/123 8/123"},
        {{"RBE1", "3", "10", "123", "11", "456"}, true, "id 3: in 10/123 11/456 dep "},
        {{"RBE1", "3", "10", "17", "11", "456"}, false, ""},
        {{"RBE3", "5", "", "100", "123456", "1.0", "123", "1", "2", "3", "0.5", "123", "4"},
         true,
         "id 5: ref 100/123456 [1 123: 1 2 3] [0.5 123: 4] dep "},
        {{"RBE3", "6", "", "100", "123", "1.0", "123", "1", "", "2", "UM", "10", "1", "11", "2", "ALPHA",
          "1.-5"},
         true,
         "id 6: ref 100/123 [1 123: 1 2] dep 10/1 11/2"},
        {{"RBE3", "6", "", "100", "123", "1.0", "123", "1", "2", "UM"},
         true,
         "id 6: ref 100/123 [1 123: 1 2] dep "},
        {{"RBE3", "6", "", "100", "123", "", "123", "1", "2"}, false, ""}, // no weight
        {{"RBE3", "6", "", "100", "123", "1.0", "123", "1", "-2"}, false, ""},
        {{"MPC", "7", "1", "3", "1.0", "2", "3", "-1.0"}, true, "id 7: terms 1/3 2/3 a 1 -1"},
        {{"MPC", "7", "1", "3", "1.0", "2", "3", "-1.0", "", "", "4", "0", "2.5"},
         true,
         "id 7: terms 1/3 2/3 4/0 a 1 -1 2.5"},
        {{"MPC", "7", "1", "3", "1.", "2"}, true, "id 7: terms 1/3 2/0 a 1 0"},
        {{"MPC", "0", "1", "3", "1.0", "2", "3", "-1.0"}, false, ""},
        {{"MPC", "7", "1", "9", "1.0"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.join(',').toStdString());
        std::unique_ptr<zlBdfElementAbstract> card = zlBdfCreateCard(c.card.at(0));
        ASSERT_TRUE(card);
        // A bad card may fail here or only in the fill below. Both count as a refusal, so a row
        // with accepted false does not tell which stage turned it down.
        if (!card->parseFields(c.card)) {
            EXPECT_FALSE(c.accepted); // the reader stops before any fill
            continue;
        }
        // The class is picked from the type of the parsed card, so each row that gets this far
        // also checks that both factories agree on the type.
        std::unique_ptr<zlFemConnector> connector = zlFemCreateConnector(card->type());
        ASSERT_TRUE(connector);
        ASSERT_EQ(connector->setFromCard(*card), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(summary(*connector), QString(c.stored));
        }
    }

    // An RBE3 list of six entries is refused by the fill itself.
    zlBdfElementRBE3 shortCard;
    // The list is built by hand, without parseFields, so that the refusal has to come from
    // setFromCard. The alpha field is entered twice merely to add length.
    for (int k = 0; k < 2; ++k)
        shortCard.appendField(&shortCard.alpha);
    zlFemConnectorRBE3 rbe3;
    EXPECT_FALSE(rbe3.setFromCard(shortCard));

    EXPECT_EQ(zlFemCreateConnector(zlBdfCardType::RBE1)->kindCode, 0);
    EXPECT_EQ(zlFemCreateConnector(zlBdfCardType::RBE2)->kindCode, 1);
    EXPECT_EQ(zlFemCreateConnector(zlBdfCardType::RBE3)->kindCode, 2);
    EXPECT_EQ(zlFemCreateConnector(zlBdfCardType::Mpc)->kindCode, 3);
    // A card type without a connector class yields an empty pointer, so the result must be tested
    // before use.
    EXPECT_FALSE(zlFemCreateConnector(zlBdfCardType::Spc1));
}
