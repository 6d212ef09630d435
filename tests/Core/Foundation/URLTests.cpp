// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>

#include "Tessaly/Core/Foundation/POSIXError.hpp"
#include "Tessaly/Core/Foundation/URL.hpp"
#include "tests/Support/TemporaryFolder.hpp"

namespace Tessaly::inline v1 {
namespace {

using namespace std::string_view_literals;
using Tests::TemporaryFolder;
using enum URL::DirectoryHint;

/// The text of the parsed URL, or "-" if the text is not a URL.
std::string parsed(std::string_view text) {
  const auto url = URL::from(text);
  return url ? url->absoluteString() : "-";
}

std::string pathOf(std::string_view text) { return URL::from(text).value().path(); }

TEST(URL, TextsThatAreNotURLsAreRefused) {
  for (const auto text : {""sv,         "1:2"sv,       "a b:c"sv,    " http://x"sv,    "h\xC3\xA9:x"sv, "a_b:c"sv,
                          "+a:b"sv,     "//h:x/"sv,    "//h:1:2"sv,  "//h:-1"sv,       "//h: 80"sv,     "//[::1"sv,
                          "//[::1]x"sv, "//[::1]:x"sv, "//::1]"sv,   "//[]"sv,         "//[1.2.3.4]"sv, "//[::1\0]"sv,
                          "//[v.x]"sv,  "//[v1.]"sv,   "//[vg.x]"sv, "//[::1%eth0]"sv, "//[::1%25]"sv,  "//a[b"sv,
                          "//a]b"sv,    "//[a@b]"sv}) {
    EXPECT_EQ(parsed(text), "-") << text;
  }
}

TEST(URL, ValidTextsStayAsTheyAre) {
  for (const auto text : {"http://example.com",
                          "HTTP://Example.COM/A%20b?q=%41&x[]=1#top/?",
                          "/tmp/a%20b",
                          "/a:b",
                          "a/b:c",
                          "?q",
                          "#f",
                          "?#",
                          ":",
                          ":x",
                          "://h",
                          "//x/y",
                          "//",
                          "///",
                          "file:///tmp/x",
                          "file:/tmp/x",
                          "mailto:a:b@c",
                          "urn:isbn:0451450523",
                          "x:",
                          "x://",
                          "//user:pa:ss@host:8080/",
                          "//user@/",
                          "//:@:",
                          "//@h",
                          "//h:",
                          "//h:/p",
                          "//h:99999999999999999999999/",
                          "//[::1]",
                          "//[::1]:80/x",
                          "//[fe80::1%25eth0]/",
                          "//[::ffff:1.2.3.4]/",
                          "//[v1F.a:b]/",
                          "a+b-c.d:e",
                          "/~a!$&'()*+,;=:@[]",
                          ".",
                          "..",
                          "../a"}) {
    EXPECT_EQ(parsed(text), text);
  }
}

TEST(URL, ComponentWithAnInvalidCharacterIsEncodedWhole) {
  EXPECT_EQ(parsed("/tmp/a b"), "/tmp/a%20b");
  EXPECT_EQ(parsed("/tmp/a%20b c"), "/tmp/a%2520b%20c");
  EXPECT_EQ(parsed("/a%2"), "/a%252");
  EXPECT_EQ(parsed("/100%"), "/100%25");
  EXPECT_EQ(parsed("/%zz%41"), "/%25zz%2541");
  EXPECT_EQ(parsed("/\x01\x7F<>\"\\^`{|}"), "/%01%7F%3C%3E%22%5C%5E%60%7B%7C%7D");
  EXPECT_EQ(parsed("/é"), "/%C3%A9");
  EXPECT_EQ(parsed("/\xFF\0"sv), "/%FF%00");
  EXPECT_EQ(parsed("/%20?a b%41#c"), "/%20?a%20b%2541#c");
  EXPECT_EQ(parsed("/ #a#b"), "/%20#a%23b");
  EXPECT_EQ(parsed("//u s:p w@h/"), "//u%20s:p%20w@h/");
  EXPECT_EQ(parsed("//a@b@h/"), "//a%40b@h/");
  EXPECT_EQ(parsed("//a b/"), "//a%20b/");
  EXPECT_EQ(parsed("x:a b"), "x:a%20b");
}

TEST(URL, ColonInTheFirstRelativeSegmentIsEncoded) {
  EXPECT_EQ(parsed("a@b:c/d:e"), "a@b%3Ac/d:e");
  EXPECT_EQ(parsed("[a]:%20"), "[a]%3A%20");
  EXPECT_EQ(parsed("a@b:c d"), "a@b%3Ac%20d");
  EXPECT_EQ(parsed("x:a@b:c"), "x:a@b:c");
}

TEST(URL, AnInternationalHostTakesItsASCIIForm) {
  EXPECT_EQ(parsed("http://bücher.example/ü"), "http://xn--bcher-kva.example/%C3%BC");
  EXPECT_EQ(parsed("http://faß.de"), "http://xn--fa-hia.de");
  EXPECT_EQ(parsed("http://BÜCHER.example:8080"), "http://xn--bcher-kva.example:8080");
  EXPECT_EQ(parsed("http://例え。テスト/"), "http://xn--r8jz45g.xn--zckzah/");
  EXPECT_EQ(URL::from("http://bücher.example").value().host(), "xn--bcher-kva.example");
}

TEST(URL, HostWithoutAnASCIIFormIsRefused) {
  const std::string longLabel(70, 'a');
  for (const std::string& host :
       {std::string("ü\xFF"), std::string("ü x"), std::string("ü%41"), std::string("a／b"), std::string("a＠b"),
        std::string("a：1"), std::string("％41"), "ü" + longLabel, std::string("ü\0x", 4), std::string("\u200D")}) {
    EXPECT_EQ(parsed("http://" + host + "/"), "-") << host;
  }
}

TEST(URL, HasTheComponentsOfItsText) {
  const URL url = URL::from("https://us%40er:p%3Aw@example.com:8080/a/b%20c.txt?q=%41#top%20").value();
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.user(), "us@er");
  EXPECT_EQ(url.password(), "p:w");
  EXPECT_EQ(url.host(), "example.com");
  EXPECT_EQ(url.port(), 8080);
  EXPECT_EQ(url.path(), "/a/b c.txt");
  EXPECT_EQ(url.encodedPath(), "/a/b%20c.txt");
  EXPECT_EQ(url.query(), "q=%41");
  EXPECT_EQ(url.fragment(), "top%20");
  EXPECT_EQ(url.lastPathComponent(), "b c.txt");
  EXPECT_EQ(url.pathExtension(), "txt");
  EXPECT_FALSE(url.isFileURL());
}

TEST(URL, MissingComponentsAreAbsent) {
  const URL url = URL::from("a").value();
  EXPECT_EQ(url.scheme(), std::nullopt);
  EXPECT_EQ(url.user(), std::nullopt);
  EXPECT_EQ(url.password(), std::nullopt);
  EXPECT_EQ(url.host(), std::nullopt);
  EXPECT_EQ(url.port(), std::nullopt);
  EXPECT_EQ(url.query(), std::nullopt);
  EXPECT_EQ(url.fragment(), std::nullopt);
  const URL empty = URL::from("://:@:?#").value();
  EXPECT_EQ(empty.scheme(), "");
  EXPECT_EQ(empty.user(), "");
  EXPECT_EQ(empty.password(), "");
  EXPECT_EQ(empty.host(), std::nullopt);
  EXPECT_EQ(empty.port(), std::nullopt);
  EXPECT_EQ(empty.query(), "");
  EXPECT_EQ(empty.fragment(), "");
  EXPECT_EQ(URL::from("file:///x").value().host(), std::nullopt);
}

TEST(URL, APortIsANumberThatFits) {
  EXPECT_EQ(URL::from("//h:0").value().port(), 0);
  EXPECT_EQ(URL::from("//h:00080").value().port(), 80);
  EXPECT_EQ(URL::from("//h:9223372036854775807").value().port(), 9'223'372'036'854'775'807);
  EXPECT_EQ(URL::from("//h:9223372036854775808").value().port(), std::nullopt);
  EXPECT_EQ(URL::from("//[::1]:80").value().port(), 80);
}

TEST(URL, BracketedHostIsGivenWithoutBrackets) {
  EXPECT_EQ(URL::from("//[::1]").value().host(), "::1");
  EXPECT_EQ(URL::from("//[fe80::1%25eth0]:1").value().host(), "fe80::1%eth0");
}

TEST(URL, PathIsDecodedWithoutFinalSlash) {
  EXPECT_EQ(pathOf("file:///tmp/dir/"), "/tmp/dir");
  EXPECT_EQ(pathOf("file:///tmp/dir///"), "/tmp/dir");
  EXPECT_EQ(pathOf("file:///"), "/");
  EXPECT_EQ(pathOf("file:////"), "/");
  EXPECT_EQ(pathOf("https://example.com"), "");
  EXPECT_EQ(pathOf("https://example.com/"), "/");
  EXPECT_EQ(pathOf("file:///a%20b%FF"), "/a b\xFF");
  EXPECT_EQ(pathOf("file:///a%2Fb%2fc%00"), "/a%2Fb%2fc%00");
  EXPECT_EQ(pathOf("FILE:///a%2Fb"), "/a%2Fb");
  EXPECT_EQ(pathOf("https://h/a%2Fb%00"), "/a/b\0"sv);
  EXPECT_EQ(pathOf("files:///a%2Fb"), "/a/b");
  EXPECT_EQ(pathOf("/tmp/a?b"), "/tmp/a");
  EXPECT_EQ(pathOf("/tmp/a#b"), "/tmp/a");
  EXPECT_EQ(pathOf("a%2"), "a%2");
}

TEST(URL, StoredPathParsesToAURLOfThatPath) {
  const URL saved = URL::from("file:///tmp/a%20b.txt").value();
  const URL read = URL::from(saved.path()).value();
  EXPECT_EQ(read.absoluteString(), "/tmp/a%20b.txt");
  EXPECT_EQ(read.path(), saved.path());
  EXPECT_EQ(read.scheme(), std::nullopt);
  EXPECT_EQ(URL::from("//x/y").value().host(), "x");
  // A path that begins with two slashes may not be a valid URL.
  EXPECT_EQ(URL::from(URL::from("file:////h:x/").value().path()), std::nullopt);
}

TEST(URL, FileURLHasTheFileScheme) {
  EXPECT_TRUE(URL::from("file:///x").value().isFileURL());
  EXPECT_TRUE(URL::from("FiLe:x").value().isFileURL());
  for (const char* text : {"files:x", "fil:x", "/file:x", "f", "file", "FIL\x05:", "//file:80"}) {
    const auto url = URL::from(text);
    EXPECT_FALSE(url && url->isFileURL()) << text;
  }
}

TEST(URL, AFileURLKeepsEveryByteOfThePath) {
  std::string path = "/";
  for (int byte = 0; byte < 256; ++byte) path.push_back(static_cast<char>(byte == '/' || byte == 0 ? 'x' : byte));
  const URL url = URL::fileURLWithPath(path);
  EXPECT_EQ(url.path(), path);
  EXPECT_EQ(URL::from(url.absoluteString()), url);
  EXPECT_EQ(url.query(), std::nullopt);
  EXPECT_EQ(URL::fileURLWithPath("/tmp/a b%20?#é").absoluteString(), "file:///tmp/a%20b%2520%3F%23%C3%A9");
  EXPECT_EQ(URL::fileURLWithPath("//x/y").path(), "//x/y");
  EXPECT_EQ(URL::fileURLWithPath("/a\0b"sv).absoluteString(), "file:///a%00b");
}

TEST(URL, FileURLOfADirectoryEndsWithASlash) {
  const TemporaryFolder folder;
  std::ofstream(folder.path() + "/file") << "x";
  const auto made = [](const std::string& path, URL::DirectoryHint hint) {
    return URL::fileURLWithPath(path, hint).absoluteString();
  };
  const std::string base = "file://" + folder.path();
  EXPECT_EQ(made(folder.path(), inferFromPath), base);
  EXPECT_EQ(made(folder.path() + "/", inferFromPath), base + "/");
  EXPECT_EQ(made(folder.path(), isDirectory), base + "/");
  EXPECT_EQ(made(folder.path() + "/", isDirectory), base + "/");
  EXPECT_EQ(made(folder.path() + "//", notDirectory), base);
  EXPECT_EQ(made(folder.path(), checkFileSystem), base + "/");
  EXPECT_EQ(made(folder.path() + "/file/", checkFileSystem), base + "/file/");  // "file/" is nothing on disk.
  EXPECT_EQ(made(folder.path() + "/file", checkFileSystem), base + "/file");
  EXPECT_EQ(made(folder.path() + "/none/", checkFileSystem), base + "/none/");
  EXPECT_EQ(made(folder.path() + "/none", checkFileSystem), base + "/none");
  EXPECT_EQ(made("/", notDirectory), "file:///");
  EXPECT_TRUE(URL::fileURLWithPath("/", notDirectory).hasDirectoryPath());
  EXPECT_FALSE(URL::fileURLWithPath("/a").hasDirectoryPath());
}

TEST(URL, RelativePathIsResolvedAgainstTheCurrentDirectory) {
  const TemporaryFolder folder;
  ASSERT_EQ(::chdir(folder.path().c_str()), 0);
  const std::string current = std::filesystem::current_path().string();
  EXPECT_EQ(URL::fileURLWithPath("tmp/x").path(), current + "/tmp/x");
  EXPECT_EQ(URL::fileURLWithPath("a:b").path(), current + "/a:b");
  EXPECT_EQ(URL::fileURLWithPath("").absoluteString(), "file://" + current + "/");
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_EQ(URL::fileURLWithPath("x").path(), "/x");
}

TEST(URL, RelativePathWithoutACurrentDirectoryThrows) {
  std::string gone;
  {
    const TemporaryFolder folder;
    gone = folder.path();
    ASSERT_EQ(::chdir(gone.c_str()), 0);
  }
  try {
    static_cast<void>(URL::fileURLWithPath("x"));
    FAIL();
  } catch (const POSIXError& error) {
    EXPECT_EQ(error.code(), ENOENT);
  }
  EXPECT_EQ(URL::fileURLWithPath("/x").path(), "/x");
}

std::string appended(std::string_view text, std::string_view component, URL::DirectoryHint hint = inferFromPath) {
  return URL::from(text).value().appendingPathComponent(component, hint).absoluteString();
}

TEST(URL, AComponentIsAppendedWithOneSlash) {
  EXPECT_EQ(appended("file:///tmp", "a b"), "file:///tmp/a%20b");
  EXPECT_EQ(appended("file:///tmp/", "a"), "file:///tmp/a");
  EXPECT_EQ(appended("file:///tmp//", "//a/b/"), "file:///tmp/a/b/");
  EXPECT_EQ(appended("file:///", "a"), "file:///a");
  EXPECT_EQ(appended("https://h", "a"), "https://h/a");
  EXPECT_EQ(appended("https://h?q#f", "a?#%20"), "https://h/a%3F%23%2520?q#f");
  EXPECT_EQ(appended("/tmp/x?q", "a"), "/tmp/x/a?q");
  EXPECT_EQ(appended("file:///tmp", ""), "file:///tmp/");
  EXPECT_EQ(appended("file:///tmp", "a", isDirectory), "file:///tmp/a/");
  EXPECT_EQ(appended("file:///tmp", "a/", notDirectory), "file:///tmp/a");
  EXPECT_EQ(appended("file:///", "proc", checkFileSystem), "file:///proc/");
  EXPECT_EQ(appended("file:///", "no such folder", checkFileSystem), "file:///no%20such%20folder");
}

TEST(URL, AnAppendedComponentNeverBecomesAnotherPartOfTheURL) {
  EXPECT_EQ(appended("?q", "a:b"), "a%3Ab?q");
  EXPECT_EQ(appended("?q", "a/b:c"), "a/b:c?q");
  EXPECT_EQ(appended("?q", "//host/x"), "/host/x?q");
  EXPECT_EQ(appended("x:", "//host/x"), "x:/host/x");
  EXPECT_EQ(appended("x:/", "//host/x"), "x:/host/x");
  EXPECT_EQ(appended("x:", "a:b"), "x:a:b");
}

std::string deleted(std::string_view text) {
  return URL::from(text).value().deletingLastPathComponent().absoluteString();
}

TEST(URL, ParentDirectoryEndsWithASlash) {
  EXPECT_EQ(deleted("file:///a/b"), "file:///a/");
  EXPECT_EQ(deleted("file:///a/b/"), "file:///a/");
  EXPECT_EQ(deleted("file:///a/b//"), "file:///a/");
  EXPECT_EQ(deleted("file:///a"), "file:///");
  EXPECT_EQ(deleted("file:///a%2Fb"), "file:///");
  EXPECT_EQ(deleted("https://h/a?q#f"), "https://h/?q#f");
  EXPECT_EQ(deleted("a/b"), "a/");
  EXPECT_EQ(deleted("a"), "./");
  EXPECT_EQ(deleted("x:a"), "x:./");
}

TEST(URL, RootHasNoParentDirectory) {
  EXPECT_EQ(deleted("file:///"), "file:///");
  EXPECT_EQ(deleted("file:////"), "file:////");
  EXPECT_EQ(deleted("https://h"), "https://h");
  EXPECT_EQ(deleted("/"), "/");
}

TEST(URL, ParentOfAPathEndingInDotsAppendsTwoDots) {
  EXPECT_EQ(deleted("file:///a/.."), "file:///a/../../");
  EXPECT_EQ(deleted("./"), "./../");
  EXPECT_EQ(deleted("../"), "../../");
  EXPECT_EQ(deleted("?q"), "../?q");
}

TEST(URL, TheLastComponentIsDecoded) {
  const auto last = [](std::string_view text) { return URL::from(text).value().lastPathComponent(); };
  EXPECT_EQ(last("file:///a/b%20c/"), "b c");
  EXPECT_EQ(last("file:///a%2Fb"), "a%2Fb");
  EXPECT_EQ(last("https://h/x/a%2Fb"), "a/b");
  EXPECT_EQ(last("file:///"), "/");
  EXPECT_EQ(last("https://h"), "");
  EXPECT_EQ(last("a"), "a");
}

TEST(URL, ThePathExtensionFollowsTheLastDot) {
  const auto extension = [](std::string_view text) { return URL::from(text).value().pathExtension(); };
  EXPECT_EQ(extension("/a/b.tar.gz"), "gz");
  EXPECT_EQ(extension("/a/b.txt/"), "txt");
  EXPECT_EQ(extension("/a.b/c"), "");
  EXPECT_EQ(extension("/a/.bashrc"), "");
  EXPECT_EQ(extension("/a/.bashrc.old"), "old");
  EXPECT_EQ(extension("/a/b."), "");
  EXPECT_EQ(extension("/a/.."), "");
  EXPECT_EQ(extension("/a/...b"), "");
  EXPECT_EQ(extension("/"), "");
  EXPECT_EQ(extension("https://h"), "");
}

TEST(URL, EqualTextsAreEqualAndHashAlike) {
  const URL url = URL::from("/a b").value();
  EXPECT_EQ(url, URL::from("/a%20b"));
  EXPECT_NE(url, URL::from("/a%20b/"));
  const std::unordered_set<URL> set{url, URL::from("/a%20b").value(), URL::from("/c").value()};
  EXPECT_EQ(set.size(), 2u);
  std::ostringstream stream;
  stream << url;
  EXPECT_EQ(stream.str(), "/a%20b");
  EXPECT_EQ(url.description(), url.absoluteString());
}

TEST(URL, AParsedTextParsesToItself) {
  std::mt19937 random(3986);
  constexpr std::string_view interesting = "aZ09:/?#[]@%%//::..-_ é\xFF\x01\\ü2Fvf1";
  int count = 0;
  for (int round = 0; round < 300'000; ++round) {
    std::string text(1 + random() % 14, '\0');
    for (char& byte : text) byte = interesting[random() % interesting.size()];
    const auto url = URL::from(text);
    if (!url) continue;
    ++count;
    const auto again = URL::from(url->absoluteString());
    ASSERT_EQ(again, url) << testing::PrintToString(text);
    ASSERT_EQ(again->host(), url->host());
  }
  EXPECT_GT(count, 100'000);
}

}  // namespace
}  // namespace Tessaly::inline v1
