#pragma once
// How menu items take their images: every item of the process shows the image it is given.
namespace MenuImages {

// Once at launch, before the menu is built.
void install();

}  // namespace MenuImages
