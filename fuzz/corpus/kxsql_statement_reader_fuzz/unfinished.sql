select 'open
literal;
