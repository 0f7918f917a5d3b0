// Implementation lands here.
