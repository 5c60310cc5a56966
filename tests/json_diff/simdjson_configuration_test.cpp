// This file is compiled without optimisation while the document parser is optimised: both
// must see one simdjson configuration, or two layouts of its stream reader meet in one
// binary and the sanitizer build reports an overflow on every NDJSON open.
#include <gtest/gtest.h>

#include <simdjson.h>

#include <string>

#include "json_diff/document_parser.h"

static_assert(SIMDJSON_DEVELOPMENT_CHECKS == 0, "every file of the build must use one simdjson configuration");

namespace zt::json {
namespace {

TEST(SimdjsonConfiguration, StreamsParseHereAndInTheOptimisedParser) {
  const std::string records = "{\"id\":1}\n{\"id\":2}\n[3]\n";

  // The stream reader instantiated in this unoptimised file...
  simdjson::ondemand::parser localParser;
  simdjson::padded_string padded(records);
  simdjson::ondemand::document_stream stream;
  ASSERT_EQ(localParser.iterate_many(padded).get(stream), simdjson::SUCCESS);
  int count = 0;
  for (auto record : stream) {
    simdjson::ondemand::json_type type;
    ASSERT_EQ(record.type().get(type), simdjson::SUCCESS);
    ++count;
  }
  EXPECT_EQ(count, 3);

  // ...and the one of the optimised document parser, with a parser made here.
  JsonDocument document;
  document.text.assignOwned(records);
  simdjson::ondemand::parser parser;
  EXPECT_EQ(parseDocument(document, parser, true), std::nullopt);
  EXPECT_TRUE(document.isNdjson);
}

}  // namespace
}  // namespace zt::json
