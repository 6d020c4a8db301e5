// headless driver placeholder
