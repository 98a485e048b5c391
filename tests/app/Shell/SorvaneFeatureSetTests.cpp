/*
 * Pins the product's feature values, the order of the fields, and the behaviour of the one shared
 * current set. The last test overwrites that shared set and has to put it back for whatever runs
 * later in the process.
 */
#include "VelinorApp/Common/SorvaneFeatureSet.hpp"

#include <gtest/gtest.h>

TEST(SorvaneFeatureSet, ProductValueFieldByField) {
  const app::SorvaneFeatureSet product = app::SorvaneFeatureSet::product();
  EXPECT_TRUE(product.negativeDomain);
  EXPECT_TRUE(product.qtrIntegration);
  EXPECT_TRUE(product.jobHistory);
  EXPECT_FALSE(product.batchQueue);
  EXPECT_FALSE(product.pixelPathColor);
  EXPECT_TRUE(product.quadPrintersOnly);
  EXPECT_FALSE(product.chartsPrintUnmanaged);
}

TEST(SorvaneFeatureSet, MemberwiseInFieldOrder) {
  // Positional values: the fourth lands in batchQueue and the seventh in chartsPrintUnmanaged, so
  // moving either field fails here.
  const app::SorvaneFeatureSet set{false, false, false, true, false, false, true};
  EXPECT_TRUE(set.batchQueue);
  EXPECT_TRUE(set.chartsPrintUnmanaged);
  EXPECT_FALSE(set.negativeDomain);
  EXPECT_NE(set, app::SorvaneFeatureSet::product());
}

TEST(SorvaneFeatureSet, CurrentIsWrittenAndReadInPlaceAndCopiesStayIndependent) {
  app::SorvaneFeatureSet& current = app::SorvaneFeatureSet::current();
  // A copy, not a reference; otherwise the assignment below would change the saved value too.
  const app::SorvaneFeatureSet saved = current;
  EXPECT_EQ(current, app::SorvaneFeatureSet::product());

  current = app::SorvaneFeatureSet{};
  app::SorvaneFeatureSet copy = app::SorvaneFeatureSet::current();
  copy.batchQueue = true;
  EXPECT_TRUE(copy.batchQueue);
  EXPECT_FALSE(app::SorvaneFeatureSet::current().batchQueue);

  app::SorvaneFeatureSet::current().batchQueue = true;
  EXPECT_TRUE(app::SorvaneFeatureSet::current().batchQueue);

  current = saved;
  EXPECT_EQ(app::SorvaneFeatureSet::current(), app::SorvaneFeatureSet::product());
}
