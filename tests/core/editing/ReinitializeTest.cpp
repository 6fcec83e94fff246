/*
 * Checks reinitializing nodes and links from the network's template node and link. Each action
 * gives the object the template's type and fits its values and strings to that type's counts.
 * Names and values come from the template unless the options exempt them. Each action pushes a
 * record on a TReinitializeStack, and ReinitializeUndo pops that record to restore the object. The
 * fixture defines types 3 and 5 and builds a type-3 node plus a template that falls short of type
 * 5's counts; the tests cover single actions with undo, the stack's limit and the bulk passes over
 * type-0 objects.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../model/NetworkFixture.h"
#include "editing/Reinitialize.h"

namespace zan {
namespace {

// Copies a node's values into a vector, empty when no array is allocated, so whole value lists can
// be compared with EXPECT_EQ.
std::vector<double> Values(const TNode& n) {
    return n.NValue ? std::vector<double>(n.NValue.get(), n.NValue.get() + n.ValueCount())
                    : std::vector<double>{};
}
std::vector<double> Values(const TLinkValues& l) {
    return l.LValue ? std::vector<double>(l.LValue.get(), l.LValue.get() + l.ValueCount())
                    : std::vector<double>{};
}

// Builds an attribute string list from C strings through TText assignment.
TStringList Strings(std::initializer_list<const char*> texts) {
    TStringList list;
    for (const char* text : texts) {
        TText t;
        t = text;
        list.push_back(t);
    }
    return list;
}

class Reinitialize : public testing::NetworkFixture {
protected:
    void SetUp() override {
        // Type 3 has three attributes and one string, type 5 five attributes and two strings.
        for (TEntityClass* def : {&net.NodeDef, &net.LinkDef}) {
            def->Classs[3].atcount = 3;
            def->Classs[3].numstrings = 1;
            def->Classs[5].atcount = 5;
            def->Classs[5].numstrings = 2;
        }
        // The node to reinitialize is type 3 with values 10, 11, 12 and one string, and its label,
        // notes, long_ and layer differ from the template's so each can be told apart after the
        // action and after undo.
        n = Node(0, 0, 3);
        n->ResizeValues(3);
        for (int i = 0; i < 3; ++i)
            n->NValue[i] = 10 + i;
        n->AttString = Strings({"old"});
        n->alabel = "Mill";
        n->notes = "kept?";
        n->long_ = 5;
        n->Layer = 2;
        // The template has type 5 but only two values and one string (the type gained attributes
        // after the template was set).
        net.InitialNode.NType = 5;
        net.InitialNode.ResizeValues(0);
        net.InitialNode.ResizeValues(2);
        net.InitialNode.NValue[0] = 1;
        net.InitialNode.NValue[1] = 2;
        net.InitialNode.AttString = Strings({"tmpl"});
        net.InitialNode.alabel = "Template";
        net.InitialNode.notes = "new notes";
        net.InitialNode.long_ = 0;
        net.InitialNode.Font = 7;
        net.InitialNode.Layer = 4;
    }

    TNode* n = nullptr;
    TReinitializeStack stack;
};

TEST_F(Reinitialize, NodeValuesFollowTheExemptionsAndTheNewType) {
    struct TCase {
        const char* name;
        bool exemptNames, exemptAttributes;
        std::vector<double> values;
        std::vector<std::string> strings;
        std::string label;
    };
    // Type 5 holds five values and two strings, so whatever the node keeps or takes is padded with
    // zeros and empty strings: keeping gives 10, 11, 12, 0, 0, and the template's two values give
    // 1, 2, 0, 0, 0.
    const std::vector<TCase> cases = {
        {"keep everything", true, true, {10, 11, 12, 0, 0}, {"old", ""}, "Mill"},
        {"template values, shorter than the type", true, false, {1, 2, 0, 0, 0}, {"tmpl", ""}, "Mill"},
        {"template label", false, true, {10, 11, 12, 0, 0}, {"old", ""}, "Template"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        net.Modified = false;
        NodeReinitializeAction(net, TReinitializeOptions{c.exemptNames, c.exemptAttributes}, stack, *n);
        EXPECT_TRUE(net.Modified);
        EXPECT_EQ(n->NType, 5);
        EXPECT_EQ(n->Font, 7);
        EXPECT_EQ(n->Layer, 2); // the layer is not the template's
        EXPECT_EQ(n->long_, 0);
        EXPECT_EQ(std::string(n->notes.view()), "new notes");
        EXPECT_EQ(Values(*n), c.values);
        ASSERT_EQ(n->AttString.size(), c.strings.size());
        for (std::size_t i = 0; i < c.strings.size(); ++i)
            EXPECT_EQ(std::string(n->AttString[static_cast<std::uint32_t>(i)].view()), c.strings[i]);
        EXPECT_EQ(std::string(n->alabel.view()), c.label);

        // Each case pushes one record and undoes it, so the stack is empty before the next case
        // and the final undo finds nothing.
        ASSERT_TRUE(ReinitializeUndo(net, stack));
        EXPECT_EQ(n->NType, 3);
        EXPECT_EQ(Values(*n), (std::vector<double>{10, 11, 12}));
        EXPECT_EQ(n->AttString.size(), 1u);
        EXPECT_EQ(std::string(n->alabel.view()), "Mill");
        EXPECT_EQ(n->long_, 5);
        EXPECT_EQ(n->Font, 0);
        EXPECT_TRUE(stack.Empty());
        // The original's strings come back only as far as the old type holds them.
        n->AttString = Strings({"old"});
    }
    EXPECT_FALSE(ReinitializeUndo(net, stack));
}

TEST_F(Reinitialize, ALinkTakesTheTemplateTypeLastWithItsValuesFitted) {
    TNode* m = Node(100, 0, 3);
    // Only the third value is set after resizing to three, so the link starts with 0, 0, 9, which
    // undo must bring back.
    TLinkValues* l = Link(n, m, {}, 3);
    l->ResizeValues(3);
    l->LValue[2] = 9;
    l->AttString = Strings({"road"});
    net.InitialLink.LType = 5;
    net.InitialLink.ResizeValues(0);
    net.InitialLink.ResizeValues(1);
    net.InitialLink.LValue[0] = 4;
    net.InitialLink.alabel = "Main";
    net.InitialLink.AttString.resize(0);

    // With no exemptions the link takes the template's single value 4 padded to five, its label,
    // and two strings from type 5's count although the template has none.
    LinkReinitializeAction(net, TReinitializeOptions{false, false}, stack, *l);
    EXPECT_EQ(l->LType, 5);
    EXPECT_EQ(Values(*l), (std::vector<double>{4, 0, 0, 0, 0}));
    EXPECT_EQ(l->AttString.size(), 2u);
    EXPECT_EQ(std::string(l->alabel.view()), "Main");

    ASSERT_TRUE(ReinitializeUndo(net, stack));
    EXPECT_EQ(l->LType, 3);
    EXPECT_EQ(Values(*l), (std::vector<double>{0, 0, 9}));
    EXPECT_EQ(l->AttString.size(), 1u);
    EXPECT_TRUE(l->alabel.view().empty());
}

TEST_F(Reinitialize, OnlyTheLastThousandCanBeUndone) {
    // Odd passes set type 0 before the action, so each record holds the type just before it; 1001
    // actions exceed the 1000-record stack and the first record is dropped.
    for (int i = 0; i < 1001; ++i) {
        n->NType = static_cast<std::uint8_t>(i % 2 == 0 ? 3 : 0);
        NodeReinitializeAction(net, TReinitializeOptions{}, stack, *n);
    }
    EXPECT_EQ(stack.Size(), 1000u);
    int undone = 0;
    while (ReinitializeUndo(net, stack))
        ++undone;
    EXPECT_EQ(undone, 1000);
    // The oldest record left was made on the second reinitialization, of a type-0 node.
    EXPECT_EQ(n->NType, 0);
}

TEST_F(Reinitialize, AllUndefinedNodesGetTheTemplateAndUndoTakesBackTheLast) {
    TNode* u1 = Node(100, 0, 0);
    TNode* u2 = Node(200, 0, 0);
    TNode* gone = Node(300, 0, 0);
    gone->IsDrawnN = false;
    net.InitialNode.NType = 5; // making the nodes set the template's type
    // Only drawn type-0 nodes count: gone is hidden and n has type 3.
    EXPECT_EQ(ReinitializeUndefinedNodes(net, TReinitializeOptions{}, stack), 2);
    EXPECT_EQ(u1->NType, 5);
    EXPECT_EQ(u2->NType, 5);
    EXPECT_EQ(gone->NType, 0);
    EXPECT_EQ(n->NType, 3);
    // The bulk pass leaves one record per node, so one undo restores only the last of the two.
    ASSERT_TRUE(ReinitializeUndo(net, stack));
    EXPECT_EQ(u1->NType + u2->NType, 5); // exactly one of them is undefined again
    EXPECT_EQ(stack.Size(), 1u);
}

TEST_F(Reinitialize, AllUndefinedLinksAreReinitializedOnceEach) {
    TNode* m = Node(100, 0, 3);
    TNode* o = Node(200, 0, 3);
    TLinkValues* a = Link(n, m, {}, 0);
    TLinkValues* b = Link(m, o, {}, 3);
    TLinkValues* hidden = Link(n, o, {}, 0);
    hidden->IsDrawnL = false;
    net.InitialLink.LType = 5;
    // Only a is both drawn and type 0; afterwards it holds type 5's five values.
    EXPECT_EQ(ReinitializeUndefinedLinks(net, TReinitializeOptions{}, stack), 1);
    EXPECT_EQ(a->LType, 5);
    EXPECT_EQ(b->LType, 3);
    EXPECT_EQ(hidden->LType, 0);
    EXPECT_EQ(a->ValueCount(), 5);
}

} // namespace
} // namespace zan
