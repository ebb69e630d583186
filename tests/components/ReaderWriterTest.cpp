// Reading descriptions into components, writing them back, and the all-or-nothing contract.
#include <gtest/gtest.h>

#include "platform/components/Reader.h"
#include "platform/components/Writer.h"
#include "tests/components/TestClasses.h"

namespace zel::test {
namespace {

class ReaderTest : public ::testing::Test {
 protected:
  // Descriptions name their classes as text, so the classes must be registered before anything is
  // read. This runs before each test, so registering has to stand being repeated within one
  // process.
  void SetUp() override { RegisterTestClasses(); }
};

const char* const kForm = R"(object Form1: TTestForm
  Width = -5
  Port = 65535
  Big = -9000000000
  Ratio = 2.25
  Caption = 'Say ''hi'''#13#10'twice'
  Folder = ''
  Shape = shTriangle
  Color = clWhite
  Lines.Strings = (
    'first'
    'sec' +
    'ond')
  Data = {DEADBEEF}
  Font.Style = [fsBold, fsUnderline]
  Font.Name = 'Arial'
  Points = <
    item
      X = 1
    end
    item
      X = 2
      Label = 'two'
    end>
  Buddy = Button2
  OnClick = ButtonClick
  OnCompute = Twice
  object Button1: TWidget
    Visible = False
    OnClick = ButtonClick
    object Button2: TWidget
      Color = 255
      Buddy = Form1
    end
  end
end
)";

TEST_F(ReaderTest, ReadsEveryKindThroughTheSetters) {
  TTestForm form;
  LoadFromDescription(form, kForm);
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Width(), 0);  // the setter's own rule
  EXPECT_EQ(form.Port(), 65535);
  EXPECT_EQ(form.Big(), -9000000000);
  EXPECT_DOUBLE_EQ(form.Ratio(), 2.25);
  EXPECT_EQ(form.Caption(), "Say 'hi'\r\ntwice");
  EXPECT_EQ(form.Folder(), "files/");
  EXPECT_EQ(form.Shape(), shTriangle);
  EXPECT_EQ(form.Color(), clWhite);
  EXPECT_EQ(form.Lines(), (std::vector<std::string>{"first", "second"}));
  // Eight hex digits make four bytes, held in a string as raw data.
  EXPECT_EQ(form.Data(), "\xDE\xAD\xBE\xEF");
  EXPECT_EQ(form.Font().Style(), (TStyles{fsBold, fsUnderline}));
  EXPECT_EQ(form.Font().Name(), "Arial");
  ASSERT_EQ(form.Points().Count(), 2u);
  EXPECT_EQ(form.Points()[1].Label(), "two");
}

TEST_F(ReaderTest, ChildrenAreOwnedByTheRootWithTheirParentAndReferencesResolveAfterReading) {
  TTestForm form;
  LoadFromDescription(form, kForm);
  // The cast gives null both when the name is not found and when the component is of another
  // class, so the assertion below guards every later use of the two pointers.
  auto* button1 = dynamic_cast<TWidget*>(form.FindComponent("Button1"));
  // The lower-case spelling is deliberate: component names are found regardless of case.
  auto* button2 = dynamic_cast<TWidget*>(form.FindComponent("button2"));
  ASSERT_TRUE(button1 && button2);
  // Owner and parent differ for nested blocks. The root owns Button2 although its block stands
  // inside Button1, and it is ParentComponent that follows the nesting.
  EXPECT_EQ(button2->Owner(), &form);
  EXPECT_EQ(button1->ParentComponent, &form);
  EXPECT_EQ(button2->ParentComponent, button1);
  EXPECT_EQ(button2->Color(), 255);
  EXPECT_EQ(form.Buddy(), button2);  // named before the block that creates it
  EXPECT_EQ(button2->Buddy(), &form);
  for (TWidget* w : {static_cast<TWidget*>(&form), button1, button2}) {
    // The loaded notice comes exactly once for each component, root included, and only after its
    // loading state has been cleared.
    EXPECT_EQ(w->LoadedCount, 1);
    EXPECT_FALSE(w->WasLoadingInLoaded);
  }
}

TEST_F(ReaderTest, EventsAreMethodsOfTheRootFoundByName) {
  TTestForm form;
  LoadFromDescription(form, kForm);
  auto* button1 = dynamic_cast<TWidget*>(form.FindComponent("Button1"));
  ASSERT_TRUE(button1->OnClick);
  button1->OnClick(button1);
  form.OnClick(&form);
  // Both handlers record into this form, with the sender as argument, which shows that the
  // button's event was bound to the root instance and not to the button.
  EXPECT_EQ(form.Clicks, (std::vector<TComponent*>{button1, &form}));
  EXPECT_EQ(form.OnCompute(21), 42);
  EXPECT_EQ(button1->EventMethodName("OnClick"), "ButtonClick");
}

// A tree parsed once and resolved for its root class is read like the text, as often as wanted;
// resolved for another class, its names are looked up again on the object being read.
TEST_F(ReaderTest, ATreeResolvedOnceReadsLikeTheText) {
  // The second class is a mismatch on purpose: results looked up for TWidget must not be used on a
  // TTestForm, yet the reading has to come out the same.
  for (const TClassInfo* resolvedFor : {&TTestForm::StaticClassInfo(), &TWidget::StaticClassInfo()}) {
    TDescObject tree = ParseDescription(kForm);
    ResolveProperties(tree, *resolvedFor);
    // The second pass reads the same tree into a new form, so reading must neither use up nor
    // change the tree.
    for (int reading = 0; reading < 2; ++reading) {
      TTestForm form;
      TZelReader(form).Read(tree);
      EXPECT_EQ(form.Width(), 0);
      EXPECT_EQ(form.Port(), 65535);
      EXPECT_EQ(form.Shape(), shTriangle);
      EXPECT_EQ(form.Font().Name(), "Arial");  // dotted: looked up part by part
      ASSERT_EQ(form.Points().Count(), 2u);
      EXPECT_EQ(form.Points()[1].Label(), "two");
      auto* button2 = dynamic_cast<TWidget*>(form.FindComponent("Button2"));
      ASSERT_TRUE(button2);
      EXPECT_EQ(button2->Color(), 255);
      EXPECT_EQ(form.Buddy(), button2);
      EXPECT_EQ(form.OnCompute(21), 42);
      // A child's event is a method of the root too, bound on each object read.
      auto* button1 = dynamic_cast<TWidget*>(form.FindComponent("Button1"));
      ASSERT_TRUE(button1 && button1->OnClick);
      button1->OnClick(button1);
      // One click on this pass's form proves that the handler belongs to the object being read
      // now. A binding kept in the tree from the first pass would have called the earlier form.
      EXPECT_EQ(form.Clicks, (std::vector<TComponent*>{button1}));
      EXPECT_EQ(button1->EventMethodName("OnClick"), "ButtonClick");
    }
  }
}

TEST_F(ReaderTest, ErrorsNameTheLineAndTheOffendingText) {
  struct Case {
    std::string body;  // lines after "object F: TTestForm" (line 1)
    int line;
    std::string part;
  };
  const Case cases[] = {
      {"  Nope = 1\n", 2, "Nope"},
      {"  Font.Nope = 1\n", 2, "Font.Nope"},
      {"  Caption.X = 1\n", 2, "Caption.X"},
      {"  Visible = 1\n", 2, "Visible"},
      {"  Width = 'wide'\n", 2, "'wide'"},
      {"  Width = 3000000000\n", 2, "out of range"},
      {"  Port = 65536\n", 2, "out of range"},
      {"  Shape = shOval\n", 2, "shOval"},
      {"  Font.Style = [fsBold, fsWide]\n", 2, "fsWide"},
      {"  Color = clPlaid\n", 2, "clPlaid"},
      {"  Lines = ('a' 1)\n", 2, "1"},
      {"  Font = 1\n", 2, "Font"},
      {"  Points = <\n    item\n      Y = 1\n    end>\n", 4, "Y"},
      {"  OnClick = Missing\n", 2, "Missing"},
      {"  OnClick = Twice\n", 2, "Twice"},  // a method of another type
      {"  Buddy = Ghost\n", 2, "Ghost"},
      {"\n  object B: TUnknownClass\n  end\n", 3, "TUnknownClass"},
      {"  inherited B: TWidget\n  end\n", 2, "B"},
      {"  object B: TWidget\n  end\n  object b: TWidget\n  end\n", 4, "b"},
  };
  // Each from the text, and from a tree whose names were looked up once for the form's class.
  for (const bool resolved : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.body + (resolved ? " (resolved tree)" : ""));
      const std::string text = "object F: TTestForm\n" + c.body + "end\n";
      // A new form for each case, since a reading that fails part way may leave values or children
      // behind.
      TTestForm form;
      try {
        if (resolved) {
          // Looking up the names happens inside the try as well, so an error may come from that
          // step or from the reading; either way it must carry the same line and text.
          TDescObject tree = ParseDescription(text);
          ResolveProperties(tree, TTestForm::StaticClassInfo());
          TZelReader(form).Read(tree);
        } else {
          LoadFromDescription(form, text);
        }
        ADD_FAILURE() << "no error";
      } catch (const EZelReadError& e) {
        EXPECT_EQ(e.Line(), c.line) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << e.what();
      }
    }
}

TEST_F(ReaderTest, CreateFromDescriptionReturnsOnlyCompleteObjects) {
  // The class to create is taken from the root header, and the caller owns the result.
  std::unique_ptr<TComponent> made = CreateFromDescription(kForm);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->ClassName(), "TTestForm");
  // Nested components count too, because the root owns both buttons.
  EXPECT_EQ(made->ComponentCount(), 2u);

  EXPECT_THROW(CreateFromDescription("object X: TNoSuchForm\nend\n"), EZelReadError);
  // Fails after children were created: the half-read object is freed with them (ASan checks).
  EXPECT_THROW(CreateFromDescription("object F: TTestForm\n  object B: TWidget\n    Buddy = F\n  end\n  Nope = 1\nend\n"),
               EZelReadError);
}

TEST_F(ReaderTest, InheritedBlocksChangeExistingComponents) {
  TTestForm form;
  LoadFromDescription(form, "object F: TTestForm\n  object B: TWidget\n    Width = 5\n  end\nend\n");
  // The second reading works on the form already filled. "inherited B" finds the component by name
  // instead of creating one, and a property it does not mention keeps its value: Width stays 5 and
  // the count stays 1.
  LoadFromDescription(form, "inherited F: TTestForm\n  inherited B: TWidget\n    Caption = 'x'\n  end\nend\n");
  auto* b = dynamic_cast<TWidget*>(form.FindComponent("B"));
  ASSERT_TRUE(b);
  EXPECT_EQ(form.ComponentCount(), 1u);
  EXPECT_EQ(b->Width(), 5);
  EXPECT_EQ(b->Caption(), "x");
}

TEST_F(ReaderTest, ReferencesToOtherModulesGoThroughTheGlobalHook) {
  TTestForm other;
  other.SetName("Other");
  TWidget& target = other.Insert(std::make_unique<TWidget>(&other));
  target.SetName("Target");
  // The hook answers to "Other" alone, so the reader must ask for the part before the dot and then
  // look for Target inside the module it gets back. The hook is global and refers to a local form,
  // which is why it is taken out again after the reading.
  SetFindGlobalComponent([&](std::string_view name) -> TComponent* { return name == "Other" ? &other : nullptr; });
  TTestForm form;
  LoadFromDescription(form, "object F: TTestForm\n  Buddy = Other.Target\nend\n");
  SetFindGlobalComponent(nullptr);
  EXPECT_EQ(form.Buddy(), &target);
  form.SetBuddy(nullptr);
}

TEST_F(ReaderTest, WriterStoresOnlyValuesThatDifferFromTheirDefaults) {
  TTestForm fresh;
  fresh.SetName("F");
  // An empty collection is still written, unlike simple values at their default.
  EXPECT_EQ(WriteDescription(fresh), "object F: TTestForm\n  Points = <>\nend\n");

  fresh.SetWidth(100);  // still the default
  fresh.SetColor(clRed);
  fresh.SetCaption("a'b\tc");
  fresh.Font().SetSize(10);
  // Properties come out in an order of their own, not in the order they were set: Caption precedes
  // Color. The quote is doubled and the tab leaves the quotes as #9. Of the font, only the changed
  // size appears, under its dotted name.
  EXPECT_EQ(WriteDescription(fresh),
            "object F: TTestForm\n"
            "  Caption = 'a''b'#9'c'\n"
            "  Color = clRed\n"
            "  Font.Size = 10\n"
            "  Points = <>\n"
            "end\n");
}

TEST_F(ReaderTest, RoundTripKeepsEverything) {
  TTestForm form;
  LoadFromDescription(form, kForm);
  const std::string written = WriteDescription(form);
  std::unique_ptr<TComponent> again = CreateFromDescription(written);
  // Writing the copy must reproduce the text exactly. That alone would miss a value the writer
  // leaves out, since it would be absent from both texts, so single values are compared with the
  // original form below.
  EXPECT_EQ(WriteDescription(*again), written);
  auto& copy = dynamic_cast<TTestForm&>(*again);
  EXPECT_EQ(copy.Caption(), form.Caption());
  EXPECT_EQ(copy.Data(), form.Data());
  EXPECT_EQ(copy.Big(), form.Big());
  // The reference is written as a name and resolved again among the copy's own components.
  EXPECT_EQ(copy.Buddy()->Name(), "Button2");
  // An event is written as the name of its method, which is what lets it be bound again on
  // reading.
  EXPECT_NE(written.find("OnCompute = Twice"), std::string::npos);
}

}  // namespace
}  // namespace zel::test
