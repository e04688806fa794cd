// Lock conditions: the grammar as a table of texts with values and results, the decoder's
// preparation, variable cache, run-time failure rule and stream form.
#include <gtest/gtest.h>

#include "core/Project.h"
#include "platform/data/Stream.h"
#include "platform/text/StrUtils.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "testing/ByteBuilder.h"
#include "testing/TempProject.h"

using CondCtrl::TConditionsDecoder;

namespace {

// A, B, C and X of the examples, and P for the comment rule.
const char* kTags = "id;name;value\n1;A;7\n2;B;1\n3;C;0\n4;X;0\n5;P;1\n6;Уровень;12.5\n";

// Error is what the analyser itself reports in run mode. The decoder turns any such failure into
// ceUnusable, so the test checks the two separately.
struct TCase {
    const char* Text;
    int32_t Error;  // of the evaluation itself
    bool Result;    // when Error is 0
};

// With A = 7, B = 1 and C = 0, "(A > 5) OR (B > 5) AND (C = 1)" is (true OR false) AND false,
// hence false; if AND bound tighter it would be true. Powers group from the right, so 2 ^ 3 ^ 2 is
// 2 ^ 9 = 512, and a negative exponent gives 1. The minus sign binds before the power, so -2 ^ 2
// is 4. Division is written with a backslash; a slash ends in ceUnknownName.
const TCase kCases[] = {
    {"(A > 5) AND (B < 3)", 0, true},
    {"A > 5 AND B < 3", CondCtrl::ceSyntax, false},
    {"(A > 5 AND B < 3)", CondCtrl::ceSyntax, false},
    {"(A > 5) AND C", CondCtrl::ceSyntax, false},
    {"(A > 5) AND (C <> 0)", 0, false},
    {"(A > 5) AND (B < 3) OR (C = 1)", 0, true},
    {"(A > 5) OR (B > 5) AND (C = 1)", 0, false},  // left to right, one precedence
    {"NOT (A > 5)", 0, false},
    {"NOT C", 0, true},
    {"NOT (C = 0)", 0, false},
    {"(A > 5) AND NOT (B < 3)", CondCtrl::ceSyntax, false},
    {"(A > 5) AND (NOT (B < 3))", 0, false},
    {"A => 7", 0, true},
    {"A == 7", 0, true},
    {"A >> 6", 0, true},
    {"A <> 7", 0, false},
    {"A <= 7", 0, true},
    {"A >= 8", 0, false},
    {"a >= 7 // the rest is a comment", 0, true},
    {"2 ^ 3", 0, true},
    {"2 ^ 0 = 1", 0, true},
    {"2 ^ -1 = 1", 0, true},
    {"2 ^ 3 ^ 2 = 512", 0, true},
    {"-2 ^ 2 = 4", 0, true},
    {"A - B * 2 = 5", 0, true},
    {"-A = -7", 0, true},
    {"(A)", 0, true},
    {"10 \\ 4 = 2.5", 0, true},
    {"10 / 4 = 2.5", CondCtrl::ceUnknownName, false},
    {"A \\ X", CondCtrl::ceDivisionByZero, false},
    {"5 + * 3 = 5", 0, true},
    {"0.5", 0, false},
    {"1.5", 0, true},
    {"2.5", 0, true},
    {"TRUE", 0, true},
    {"FALSE OR TRUE", 0, true},
    {"3E9 > 0", CondCtrl::ceNumberRange, false},
    {"2147483647 > 0", 0, true},
    {"PREMIUM > 0", 0, true},  // only P is left, and P is 1
    {"Q > 1", CondCtrl::ceUnknownName, false},
    {"уровень > 12", 0, true},
    {"(2 + 3", CondCtrl::ceParenthesis, false},
    {"(A = 7))", CondCtrl::ceParenthesis, false},
    {"> 5", CondCtrl::ceSyntax, false},
};

class TConditions : public ::testing::Test {
protected:
    // The tags are loaded afresh for each test, so values or tags changed by one test do not reach
    // the next.
    void SetUp() override { FProject.Load(kTags); }
    TempProject::TTempProject FProject;
};

}  // namespace

TEST_F(TConditions, TextsOfTheGrammarEvaluate)
{
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Text);
        // A new list for each text keeps values fetched for one case from serving another.
        CondCtrl::TCNDVarList variables;
        CondCtrl::TBoolAnalizer analizer(true, &variables);
        // Upper-casing comes first, so a comment word typed as "rem" already reads REM when
        // comments are cut.
        const std::string prepared = CondCtrl::StripConditionComments(StrUtils::AnsiUpperCase(c.Text));
        // The result starts as the opposite of what is expected, so an evaluation that reports
        // success without storing anything fails the check.
        bool result = !c.Result;
        EXPECT_EQ(analizer.Evaluate(prepared, result), c.Error);
        if (c.Error == 0) {
            EXPECT_EQ(result, c.Result);
        }

        // The decoder refuses a text whose trial evaluation fails, and keeps one that works.
        TConditionsDecoder decoder;
        decoder.SetConditions(c.Text);
        EXPECT_EQ(decoder.Conditions(), c.Text);
        if (c.Error == 0) {
            EXPECT_EQ(decoder.LastError(), 0);
            EXPECT_EQ(decoder.Result(), c.Result);
        } else {
            // The error has to be read before Result() is called. A refused text makes Result()
            // return the default, false here, and that call also resets LastError to 0, as the
            // last check shows.
            EXPECT_EQ(decoder.LastError(), CondCtrl::ceUnusable);
            EXPECT_TRUE(decoder.Prepared().empty());
            EXPECT_FALSE(decoder.Result());
            EXPECT_EQ(decoder.LastError(), 0);
        }
    }
}

TEST_F(TConditions, EmptyTextsAndCommentsGiveTheDefault)
{
    for (const char* text : {"", "   ", "REM nothing here", "// nor here\r\n  ", "rem\r\n//x"}) {
        SCOPED_TRACE(text);
        TConditionsDecoder decoder;
        decoder.SetDefaultRetValue(true);
        decoder.SetConditions(text);
        EXPECT_EQ(decoder.LastError(), 0);
        EXPECT_TRUE(decoder.Result());
        // The default is looked up when Result() is called, so changing it takes effect without
        // setting the text again.
        decoder.SetDefaultRetValue(false);
        EXPECT_FALSE(decoder.Result());
    }
    TConditionsDecoder lines;
    lines.SetConditions("(A > 5) REM first\r\nAND\r\n(B < 3)");
    // A comment ends at its line break and the breaks become spaces, so an expression may be
    // spread over several lines with a comment on each.
    EXPECT_EQ(lines.Prepared(), "(A > 5) AND (B < 3)");
    EXPECT_TRUE(lines.Result());
}

TEST_F(TConditions, DivisionIsCheckedOnlyAtRunTime)
{
    TConditionsDecoder design;
    design.SetRunTime(false);
    design.SetConditions("A \\ X");
    EXPECT_EQ(design.LastError(), 0);
    EXPECT_FALSE(design.Result());
    design.SetConditions("(A \\ X = 0) AND (B = 1)");
    EXPECT_TRUE(design.Result());

    CondCtrl::TCNDVarList variables;
    CondCtrl::TArithmeticAnalizer arithmetic(false, &variables);
    float value = -1;
    // A is 7, so a real division would give 3.5. The starting value of -1 shows that the 0 was
    // actually stored.
    EXPECT_EQ(arithmetic.Evaluate("A \\ 2", value), 0);
    EXPECT_EQ(value, 0.0f) << "design mode divides to 0 without looking";
    // The analyser treats an empty text as a syntax error. It is the decoder that turns an empty
    // condition into the default.
    EXPECT_EQ(arithmetic.Evaluate("", value), CondCtrl::ceSyntax);
    EXPECT_EQ(arithmetic.Evaluate("1 2", value), CondCtrl::ceSyntax);
}

TEST_F(TConditions, ValuesAreFetchedOnceUntilTheListIsEmptied)
{
    TConditionsDecoder decoder;
    decoder.SetConditions("(A > 0) AND (C = 0) OR (B > 5)");
    ASSERT_EQ(decoder.LastError(), 0);
    // The trial evaluation in SetConditions has already filled the list. B is in it although the
    // part before OR is true, so the right-hand side is evaluated regardless.
    ASSERT_EQ(decoder.GetVariableCount(), 3);
    EXPECT_EQ(decoder.GetVariableName(0), "C");  // descending name order
    EXPECT_EQ(decoder.GetVariableName(1), "B");
    EXPECT_EQ(decoder.GetVariableName(2), "A");
    EXPECT_EQ(decoder.GetVariableName(3), "");
    EXPECT_EQ(decoder.GetVariableName(-1), "");
    EXPECT_TRUE(decoder.Result());

    ASSERT_TRUE(Project::SetValue("A", 0, nullptr));
    EXPECT_TRUE(decoder.Result()) << "the kept value of A is used";
    // Once the list is emptied, A is fetched again as 0. The condition becomes (false AND true) OR
    // false, which is false.
    decoder.Variables().FreeAll();
    EXPECT_FALSE(decoder.Result());
    EXPECT_EQ(decoder.LastError(), 0);
}

TEST_F(TConditions, ARunTimeFailureKeepsTheDefaultUntilSetAgain)
{
    TConditionsDecoder decoder;
    // The default is true while X = 1 is false for X = 0, so each result below tells whether the
    // text was evaluated or the default was used.
    decoder.SetDefaultRetValue(true);
    decoder.SetConditions("X = 1");
    ASSERT_EQ(decoder.LastError(), 0);
    EXPECT_FALSE(decoder.Result());

    FProject.Load("id;name;value\n1;A;7\n");  // X is gone
    // Without this the kept value of X would still be used and the missing tag would go unnoticed.
    decoder.Variables().FreeAll();
    EXPECT_TRUE(decoder.Result());
    EXPECT_EQ(decoder.LastError(), CondCtrl::ceUnknownName);
    FProject.Load(kTags);
    decoder.Variables().FreeAll();
    EXPECT_TRUE(decoder.Result()) << "dropped for good";
    EXPECT_EQ(decoder.LastError(), 0);
    // Conditions() still returns the original text after the failure, so setting it again prepares
    // it anew and evaluation resumes.
    decoder.SetConditions(decoder.Conditions());
    EXPECT_FALSE(decoder.Result());

    // In design mode a failure does not drop the text.
    TConditionsDecoder design;
    design.SetRunTime(false);
    design.SetConditions("A = 7");
    FProject.Load("id;name;value\n2;B;1\n");
    design.Variables().FreeAll();
    EXPECT_FALSE(design.Result());
    EXPECT_EQ(design.LastError(), CondCtrl::ceUnknownName);
    EXPECT_EQ(design.Prepared(), "A = 7");
}

TEST_F(TConditions, StreamFormIsATextBlockAndARawZero)
{
    TConditionsDecoder decoder;
    decoder.SetConditions("Уровень > 1");
    Stream::TMemoryStream stream;
    ASSERT_TRUE(decoder.SaveToStream(&stream));
    FrameTest::TBytes expected;
    // The text length 11 counts one byte for each character, Cyrillic letters included. A raw
    // block of 4 zero bytes follows it.
    expected.Header(0, 11).Text("Уровень > 1").Header(2, 4).I32(0);
    EXPECT_EQ(stream.Bytes(), expected.Get());

    // Saving leaves the position at the end, so the stream is rewound before it is read.
    stream.SetPosition(0);
    TConditionsDecoder loaded;
    ASSERT_TRUE(loaded.LoadFromStream(&stream));
    EXPECT_EQ(loaded.Conditions(), "Уровень > 1");
    EXPECT_TRUE(loaded.Result());

    FrameTest::TBytes wrongRaw;  // a raw block of another size
    wrongRaw.Header(0, 1).Text("A").Header(2, 8).I32(0).I32(0);
    Stream::TMemoryStream bad(wrongRaw.Get());
    EXPECT_FALSE(loaded.LoadFromStream(&bad));
    FrameTest::TBytes longText;  // a text length beyond the stream
    longText.Header(0, 5000).Text("A");
    Stream::TMemoryStream cut(longText.Get());
    EXPECT_FALSE(loaded.LoadFromStream(&cut));
    EXPECT_FALSE(decoder.SaveToStream(nullptr));
}

TEST_F(TConditions, AssignToCopiesDefaultModeAndText)
{
    TConditionsDecoder source;
    source.SetRunTime(false);
    source.SetDefaultRetValue(true);
    source.SetConditions("A \\ X");
    TConditionsDecoder target;
    ASSERT_TRUE(source.AssignTo(&target));
    EXPECT_FALSE(target.RunTime());
    EXPECT_TRUE(target.DefaultRetValue());
    EXPECT_EQ(target.Conditions(), "A \\ X");
    // An error of 0 shows that the target judged the text in design mode. In run mode, the
    // decoder's default, the division by X would have made it ceUnusable.
    EXPECT_EQ(target.LastError(), 0);
    EXPECT_FALSE(source.AssignTo(nullptr));
}
