# The points of the ten tests for CMS's Polygon loader, which otherwise
# scores every test 10 and sums them: each test is a group of its own
# (tests 000 to 009 in CMS, in the package's order), worth its points when
# its outcome is 1.
datasets = {'tests': {'score_type': 'GroupMin', 'score_type_parameters': [
    [15, 1], [5, 1], [5, 1], [5, 1], [5, 1], [10, 1], [10, 1], [15, 1], [15, 1], [15, 1]]}}
